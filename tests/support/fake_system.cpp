/*
 * Plays a file system out of the maps and sets of FakeSystem, which tests fill in and read back.
 * Opening resolves links and gives a held file that looks up its bytes by path at each call;
 * replacing one collects bytes apart and puts them under the name at commit. Faults come from the
 * same shared state: some last, others are used up by the first call they hit. A recursive mutex
 * guards that state, so a method holding it can call others that take it again.
 */
#include "support/fake_system.h"

#include "platform/path_folder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pdrchk::testing {
namespace {

// An open file that refers to the system's map and keeps no copy of the bytes, so changes made
// under its path show at once. The system must outlive it.
class FakeHeldFile final : public HeldFile {
  public:
    FakeHeldFile(FakeSystem& system, std::string path, bool writable)
        : system_(system),
          path_(std::move(path)),
          id_(system.identity(path_)),
          writable_(writable) {}

    // Never waits: it notes the kind and the wait asked for, refused or not, and answers at once.
    // With locks_refused at 2, two calls fail and the third depends on lock_held_elsewhere.
    bool lock(LockKind kind, std::chrono::milliseconds wait) override {
        const auto held = system_.guard();
        system_.locks_taken.push_back(kind);
        system_.lock_waits.push_back(wait);
        if (system_.locks_refused > 0) {
            --system_.locks_refused;
            return false;
        }
        return !system_.lock_held_elsewhere;
    }

    // The identity it was opened with: another file put under its name later is not this one.
    std::optional<FileFacts> facts() override {
        const auto held = system_.guard();
        const auto links = system_.link_counts.find(path_);
        return FileFacts{id_, links == system_.link_counts.end() ? 1 : links->second,
                         system_.read_only_mode.count(path_) != 0};
    }

    // Reads on from where the last read stopped and gives 0 at the end. With a read_chunk of 4096
    // and a large enough buffer, a file of 10000 bytes comes as 4096, 4096, 1808 and then 0.
    std::optional<std::size_t> read(std::span<char> buffer) override {
        const auto held = system_.guard();
        if (system_.failing_reads.count(path_) != 0) {
            return std::nullopt;
        }
        const std::string& bytes = this->bytes();
        const std::size_t count =
            std::min({buffer.size(), bytes.size() - read_at_, system_.read_chunk});
        std::memcpy(buffer.data(), bytes.data() + read_at_, count);
        read_at_ += count;
        return count;
    }

    std::optional<std::uint64_t> size() override {
        const auto held = system_.guard();
        return bytes().size();
    }

    IoStatus read_at(std::uint64_t offset, std::span<char> buffer) override {
        const auto held = system_.guard();
        if (system_.fail_read_at) {
            return IoStatus::failure("Input/output error");
        }
        const std::string& bytes = this->bytes();
        // All or nothing: a range that passes the end fails without touching the buffer.
        if (offset + buffer.size() > bytes.size()) {
            return IoStatus::failure("unexpected end of file");
        }
        std::memcpy(buffer.data(), bytes.data() + offset, buffer.size());
        return IoStatus::success();
    }

    // Can stop part way, as a full disk does: with 10 bytes of budget left, a write of 16 stores
    // the first 10 and reports failure.
    IoStatus write_at(std::uint64_t offset, std::span<const char> bytes) override {
        const auto held = system_.guard();
        if (!writable_) {
            return IoStatus::failure("Bad file descriptor");
        }
        // Counted and noted before the budget is asked, so a write that fails for lack of space
        // counts too.
        ++system_.write_calls;
        system_.note_write();
        std::string& file = this->bytes();
        const std::size_t allowed = system_.allow_write(bytes.size());
        const auto at = static_cast<std::size_t>(offset);
        // Grows the file just far enough for the bytes allowed; a gap between the old end and the
        // offset is filled with zeros.
        if (allowed > 0 && file.size() < at + allowed) {
            file.resize(at + allowed, '\0');
        }
        std::memcpy(file.data() + at, bytes.data(), allowed);
        return allowed == bytes.size() ? IoStatus::success()
                                       : IoStatus::failure("No space left on device");
    }

    IoStatus truncate(std::uint64_t length) override {
        const auto held = system_.guard();
        if (system_.fail_truncate) {
            return IoStatus::failure("Input/output error");
        }
        bytes().resize(static_cast<std::size_t>(length), '\0');
        return IoStatus::success();
    }

    IoStatus sync() override {
        // Fails once and clears itself, unlike fail_truncate and fail_read_at, which stay set.
        if (system_.fail_sync) {
            system_.fail_sync = false;
            return IoStatus::failure("Input/output error");
        }
        return IoStatus::success();
    }

    OpenedReplacement start_replacement() override {
        if (!writable_) {
            return {nullptr, ReplacementFault::not_writable,
                    IoStatus::failure("Bad file descriptor")};
        }
        return system_.start_copy(path_);
    }

  private:
    // Throws std::out_of_range when the path is no longer in the map.
    std::string& bytes() { return system_.files.at(path_); }

    FakeSystem& system_;
    std::string path_;
    FileId id_;
    bool writable_;
    std::size_t read_at_ = 0;
};

// Where a copy sets aside an original that changed as the copy took its name.
constexpr std::string_view kKeptAsideSuffix = ".kept";

// A file that takes its name, whole, when committed: a stamped copy that replaces a held file
// (a new identity under the old name), or a new file such as a report. `left` counts those
// neither committed nor removed.
class FakeWholeFile final : public Replacement {
  public:
    // `left` refers to a counter inside the system, which this object raises now and lowers
    // exactly once, at commit or on destruction.
    FakeWholeFile(FakeSystem& system, std::string path, int& left, bool replaces)
        : system_(system), path_(std::move(path)), left_(left), replaces_(replaces) {
        ++left_;
    }
    ~FakeWholeFile() override {
        if (!committed_) {
            --left_;
        }
    }

    // The bytes gather here and stay out of the system's files until commit. They draw on the same
    // write budget as writes into held files.
    IoStatus append(std::span<const char> bytes) override {
        const std::size_t allowed = system_.allow_write(bytes.size());
        bytes_.append(bytes.data(), allowed);
        return allowed == bytes.size() ? IoStatus::success()
                                       : IoStatus::failure("No space left on device");
    }

    IoStatus sync() override { return system_.step(CopyStep::sync, "Input/output error"); }

    IoStatus commit() override {
        const auto held = system_.guard();
        // A failure here leaves the object uncommitted with its bytes intact, and since a failing
        // step is used up, a second commit can succeed.
        IoStatus status = system_.step(CopyStep::commit, "Device or resource busy");
        if (status.ok()) {
            system_.files[path_] = bytes_;
            // A replacement gets a new identity, so a handle opened on the old file no longer
            // matches the name. A new file leaves the identity of its path alone.
            if (replaces_) {
                system_.replace_identity(path_);
            }
            committed_ = true;
            --left_;
        }
        return status;
    }

    // Has three outcomes: unchanged leads to a plain commit; changed leaves the original in place
    // and this copy uncommitted; changed with exchange_back_fails commits the copy, sets the
    // original aside and still reports failure.
    IoStatus commit_unless_changed(const std::function<bool()>& unchanged, bool& changed) override {
        // Runs before the question below, so that what the hook changes is there for unchanged()
        // to see.
        if (system_.before_commit) {
            system_.before_commit(system_);
        }
        changed = !unchanged();
        if (changed && system_.exchange_back_fails) {
            // The names were exchanged, the change seen, and the exchange back failed: the
            // copy holds the name and the changed original is set aside.
            ++system_.changed_at_commit;
            kept_aside_ = path_ + std::string(kKeptAsideSuffix);
            const auto held = system_.guard();
            // The original must be saved before the next line overwrites it.
            system_.files[kept_aside_] = system_.files[path_];
            system_.files[path_] = bytes_;
            committed_ = true;
            --left_;
            return IoStatus::failure("Device or resource busy");
        }
        if (changed) {
            ++system_.changed_at_commit;
            return IoStatus::failure("changed");
        }
        return commit();
    }

    std::string kept_aside() const override { return kept_aside_; }

    IoStatus sync_folder() override {
        return system_.step(CopyStep::sync_folder, "Input/output error");
    }

  private:
    FakeSystem& system_;
    std::string path_;
    int& left_;
    bool replaces_;
    std::string bytes_;
    bool committed_ = false;
    std::string kept_aside_;
};

}  // namespace

OpenedReplacement FakeSystem::start_new_file(const std::string& path) {
    const auto held = guard();
    IoStatus status = step(CopyStep::create, "Permission denied");
    if (!status.ok()) {
        return {nullptr, ReplacementFault::cannot_create, status};
    }
    return {std::make_unique<FakeWholeFile>(*this, path, new_files_left, false),
            ReplacementFault::none, IoStatus::success()};
}

// Finds direct children by prefix: for "C:\A\" the path "C:\A\X.ZIP" gives "X.ZIP", while
// "C:\A\B\Y.ZIP" is passed over because a separator remains. Folder B is thus listed only if it
// has an entry of its own. Names come as files, directories, devices, then links, each group in
// sorted order.
void FakeSystem::visit_names(const std::string& dir,
                             const std::function<bool(std::string_view)>& visit) {
    if (listing_runs_out_of_memory) {
        throw std::bad_alloc();
    }
    std::vector<std::string> names;
    {
        const auto held = guard();
        auto add_child = [&](const std::string& path) {
            if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0) {
                const std::string rest = path.substr(dir.size());
                if (rest.find_first_of(separators) == std::string::npos) {
                    names.push_back(rest);
                }
            }
        };
        for (const auto& [path, bytes] : files) {
            add_child(path);
        }
        for (const std::string& path : directories) {
            add_child(path);
        }
        for (const std::string& path : devices) {
            add_child(path);
        }
        for (const auto& [path, target] : links) {
            add_child(path);
        }
    }
    // Called unlocked, as a real listing would let other threads go on.
    for (const std::string& name : names) {
        {
            const auto held = guard();
            ++names_visited;
        }
        // A false answer ends the listing; the name that drew it has already been counted.
        if (!visit(name)) {
            return;
        }
    }
}

// Replaces links pass by pass until a pass changes nothing. With a link from "C:\L" to "D:\R",
// "C:\L\A.ZIP" becomes "D:\R\A.ZIP". Links that lead to each other change in every pass and end at
// the limit. It takes no lock itself; its callers here hold the guard.
std::optional<std::string> FakeSystem::resolve(const std::string& path) const {
    constexpr int kMaxLinksFollowed = 40;
    std::string resolved = path;
    for (int followed = 0; followed < kMaxLinksFollowed; ++followed) {
        bool changed = false;
        for (const auto& [link, target] : links) {
            if (resolved == link) {
                resolved = target;
                // The separator test in the next branch keeps a link "C:\L" from matching "C:\LX".
                changed = true;
            } else if (resolved.size() > link.size() && resolved.starts_with(link) &&
                       separators.find(resolved[link.size()]) != std::string::npos) {
                resolved = target + resolved.substr(link.size());
                changed = true;
            }
        }
        if (!changed) {
            return resolved;
        }
    }
    return std::nullopt;
}

bool FakeSystem::is_regular_file(const std::string& path) {
    const auto held = guard();
    // Looks at the parent folder as the path was given, before links are followed.
    if (const std::size_t last = path.find_last_of(separators);
        last != std::string::npos && unenterable.count(path.substr(0, last)) != 0) {
        return false;
    }
    const std::optional<std::string> resolved = resolve(path);
    return resolved && files.count(*resolved) != 0;
}

EntryFacts FakeSystem::entry_facts(const std::string& path) {
    const auto held = guard();
    EntryFacts facts;
    std::string bare = path == "." ? std::string() : path;  // "" is the current folder
    // The sets and maps are searched by exact text, so "C:\A\" must become "C:\A" to be found.
    if (!bare.empty() && separators.find(bare.back()) != std::string::npos) {
        bare.pop_back();
    }
    const std::size_t last_separator = bare.find_last_of(separators);
    if (last_separator != std::string::npos &&
        unenterable.count(bare.substr(0, last_separator)) != 0) {
        facts.trouble = "Permission denied";
        return facts;
    }
    // Set before the link is followed, so a link to a missing target is still reported as a link,
    // with kind missing.
    facts.is_link = links.count(bare) != 0;
    const std::optional<std::string> resolved = resolve(bare);
    if (!resolved) {
        // A loop met through a link higher up in the path does not mark the entry itself as
        // circling.
        facts.link_circles = facts.is_link;
        return facts;
    }
    // The current folder has no entry that path_kind needs to find, so it is answered here.
    if (resolved->empty()) {
        facts.kind = PathKind::folder;
        facts.id = identity(*resolved);
        return facts;
    }
    facts.kind = path_kind(*resolved);
    // Missing paths are given no identity, so asking about them uses up no number. A link and its
    // target share one, since the resolved path is used.
    if (facts.kind != PathKind::missing) {
        facts.id = identity(*resolved);
    }
    return facts;
}

// Expects `dir` to be empty or to end with a separator, since its last character is cut off for
// the lookup. A folder can be refused under the name asked for or under the one it resolves to.
IoStatus FakeSystem::list_folder(const std::string& dir,
                                 const std::function<bool(std::string_view)>& visit) {
    std::string listed;
    {
        const auto held = guard();
        const std::optional<std::string> resolved = resolve(dir);
        const std::string bare =
            dir.empty() ? dir : dir.substr(0, dir.size() - 1);  // without its separator
        if (unlistable.count(bare) != 0 || (resolved && unlistable.count(*resolved) != 0)) {
            return IoStatus::failure("Permission denied");
        }
        // A folder exists when it is one of `directories` or when files lie in it.
        const auto lies_in = [&](const std::string& path) {
            return path.size() > resolved->size() && path.starts_with(*resolved);
        };
        const bool holds_files = std::any_of(files.begin(), files.end(),
                                             [&](const auto& file) { return lies_in(file.first); });
        if (!dir.empty() && path_kind(*resolved) != PathKind::folder && !holds_files) {
            return IoStatus::failure("No such file or directory");
        }
        listed = *resolved;
    }
    // Runs after the block above has released the guard; otherwise the lock would stay held
    // through the visits.
    visit_names(listed, visit);
    return IoStatus::success();
}

std::chrono::nanoseconds FakeSystem::monotonic_time() {
    const auto held = guard();
    // Steps before answering: from 0 with a step of 5 ms the readings are 5, 10 and 15 ms.
    clock += clock_step;
    return clock;
}

// Does not follow links, so callers resolve first where that matters. A folder is also found when
// asked for with its trailing separator.
PathKind FakeSystem::path_kind(const std::string& path) {
    const auto held = guard();
    if (files.count(path) != 0) {
        return PathKind::regular_file;
    }
    if (devices.count(path) != 0) {
        return PathKind::other;
    }
    const bool is_folder =
        directories.count(path) != 0 ||
        (!path.empty() && directories.count(path.substr(0, path.size() - 1)) != 0);
    return is_folder ? PathKind::folder : PathKind::missing;
}

FileId FakeSystem::identity(const std::string& path) {
    const auto held = guard();
    // Inserts only when the path is new, so repeated questions give the same number.
    const auto [entry, added] = ids_.try_emplace(path, next_id_);
    if (added) {
        ++next_id_;
    }
    return {0, entry->second};
}

void FakeSystem::replace_identity(const std::string& path) {
    // Takes a number not given before, so the new identity differs from all earlier ones.
    ids_[path] = next_id_++;
}

std::optional<FileId> FakeSystem::file_id(const std::string& path) {
    const auto held = guard();
    // The hook comes before the lookup, so a file it removes or replaces already counts for this
    // answer. It runs under the guard, which the same thread may take again.
    if (on_file_id) {
        on_file_id(*this, ++file_id_calls_);
    }
    if (files.count(path) == 0) {
        return std::nullopt;
    }
    return identity(path);
}

OpenedFolder FakeSystem::open_folder(const std::string& dir) {
    return PathFolder::open_path_folder(*this, dir);
}

std::string FakeSystem::real_path(const std::string& path) {
    const auto held = guard();
    std::string bare = path == "." ? std::string() : path;
    if (!bare.empty() && separators.find(bare.back()) != std::string::npos) {
        bare.pop_back();
    }
    return resolve(bare).value_or(std::string());
}

OpenedFile FakeSystem::open_file(const std::string& asked, FileAccess access) {
    const auto held = guard();
    // Noted before any check, so failed attempts are listed too, under the path as asked.
    opened.push_back(asked);
    accesses.push_back(access);
    const std::string path = resolve(asked).value_or(asked);
    if (files.count(path) == 0 || unreadable.count(path) != 0) {
        return {nullptr, IoStatus::failure("No such file or directory")};
    }
    // A file opened for reading comes with a failure status that tells why it cannot be written;
    // callers must test the pointer to know whether it opened. The same holds for a read-only file
    // below.
    if (access == FileAccess::read) {
        return {std::make_unique<FakeHeldFile>(*this, path, false),
                IoStatus::failure("it was opened for reading only")};
    }
    const bool writable = read_only.count(path) == 0;
    return {std::make_unique<FakeHeldFile>(*this, path, writable),
            writable ? IoStatus::success() : IoStatus::failure("Permission denied")};
}

OpenedReplacement FakeSystem::start_copy(const std::string& path) {
    const auto held = guard();
    IoStatus status = step(CopyStep::create, "Permission denied");
    if (!status.ok()) {
        return {nullptr, ReplacementFault::cannot_create, status};
    }
    ++copies_started;
    note_write();
    // Made before the next two steps, so that a failure in either destroys it and copies_left
    // falls back.
    auto replacement = std::make_unique<FakeWholeFile>(*this, path, copies_left, true);
    status = step(CopyStep::keep_owner, "Operation not permitted");
    if (!status.ok()) {
        return {nullptr, ReplacementFault::cannot_keep_owner, status};
    }
    status = step(CopyStep::keep_attributes, "Operation not supported");
    if (!status.ok()) {
        return {nullptr, ReplacementFault::cannot_keep_attributes, status};
    }
    return {std::move(replacement), ReplacementFault::none, IoStatus::success()};
}

IoStatus FakeSystem::step(CopyStep at, std::string_view reason) {
    // An empty failing_step differs from each step, so nothing fails then.
    if (failing_step != at) {
        return IoStatus::success();
    }
    failing_step.reset();
    return IoStatus::failure(std::string(reason));
}

// With a budget of 10, a request for 6 gets 6 and the next for 6 gets 4, which lifts the limit. A
// request that fits exactly leaves a budget of 0, and the failure falls on the next write.
std::size_t FakeSystem::allow_write(std::size_t wanted) {
    if (!write_budget) {
        return wanted;
    }
    const std::size_t allowed = std::min(wanted, *write_budget);
    *write_budget -= allowed;
    if (allowed < wanted) {
        write_budget.reset();  // one failure; what follows may undo it
    }
    return allowed;
}

}  // namespace pdrchk::testing
