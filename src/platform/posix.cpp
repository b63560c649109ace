// The System on Linux and other POSIX systems.
#include "platform/native.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/auxv.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix_helper.h"
#include "platform/posix_process.h"
#include "platform/search_path.h"

namespace pdrchk {
namespace {

// There is no DOS version here; report one that every version test admits.
constexpr std::uint16_t kReportedVersion = 1000;

// strerror_r comes in two kinds, the GNU one giving the text and the POSIX one filling the
// buffer; strerror itself may not be called from several threads.
[[maybe_unused]] std::string error_text(const char* text, const char* /*buffer*/) {
    return text;
}
[[maybe_unused]] std::string error_text(int result, const char* buffer) {
    return result == 0 ? buffer : "Unknown error";
}

IoStatus errno_status(int error_number) {
    constexpr std::size_t kReasonBytes = 256;
    char buffer[kReasonBytes] = {};
    return IoStatus::failure(error_text(::strerror_r(error_number, buffer, kReasonBytes), buffer));
}

// Owns a file descriptor.
class ScopedFd {
  public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ScopedFd(ScopedFd&& other) noexcept : fd_(other.release()) {}
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    ScopedFd& operator=(ScopedFd&&) = delete;
    ~ScopedFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

// A non-blocking open refused by another run's lease is tried again this often, this far apart.
constexpr int kLeaseWaits = 2000;
constexpr std::chrono::milliseconds kLeasePause{1};

// Opens `path` without blocking and keeps it only when it is a regular file, so that a FIFO or
// a device put in the file's place can never stall the run.
int open_regular(const std::string& path, int access, int& error_number, int folder = AT_FDCWD) {
    const auto open_once = [&] {
        return ::openat(folder, path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    };
    int opened = open_once();
    // A regular file answers a non-blocking open with EWOULDBLOCK while another run's commit
    // holds a lease on it; the commit gives the file back within moments.
    for (int pause = 0; opened < 0 && errno == EWOULDBLOCK && pause < kLeaseWaits; ++pause) {
        std::this_thread::sleep_for(kLeasePause);
        opened = open_once();
    }
    ScopedFd fd(opened);
    if (fd.get() < 0) {
        error_number = errno;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        error_number = errno;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error_number = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd.release();
}

// Errors that mean "not for writing" rather than "not at all".
bool refuses_writing_only(int error_number) {
    return error_number == EACCES || error_number == EPERM || error_number == EROFS ||
           error_number == ETXTBSY;
}

// Why lstat could not tell what a name is, unless the name is simply not there.
void note_trouble(EntryFacts& facts, int error_number) {
    if (error_number == ENOENT || error_number == ENOTDIR) {
        return;
    }
    facts.name_too_long = error_number == ENAMETOOLONG;
    facts.trouble = errno_status(error_number).reason();
}

FileId id_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

constexpr std::size_t kStdinBlock = 16 * 1024;
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;

// The umask can only be read by setting it; it is read once, before any thread is started.
mode_t process_umask() {
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return mask;
}
constexpr mode_t kPermissionBits = 07777;
// How long a run sleeps between two tries for a lock that another process holds.
constexpr std::chrono::milliseconds kLockPoll{20};

IoStatus write_all(int fd, std::span<const char> bytes, const off_t* offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = offset != nullptr
                                ? ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                           static_cast<off_t>(*offset + static_cast<off_t>(done)))
                                : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return errno_status(errno);
        }
        if (put == 0) {
            return errno_status(ENOSPC);
        }
        done += static_cast<std::size_t>(put);
    }
    return IoStatus::success();
}

IoStatus sync_fd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno_status(errno);
        }
    }
    return IoStatus::success();
}

// The signals that end a run from the keyboard or a service manager.
constexpr std::array<int, 4> kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The hidden files that a signal must remove before it ends the run: a report being written, a
// copy being filled. A signal handler reaches only static storage, so this one table is the
// process's; its slots change by atomic steps alone, so the handler may read them at any time.
// While a slot's rename window is open the handler waits for it to close: the thread renaming
// holds the signals back, and the window is a few calls long.
class PendingRemovals {
  public:
    static constexpr std::size_t kSlots = 256;
    static constexpr int kNoSlot = -1;

    static PendingRemovals& table() {
        static PendingRemovals removals;
        return removals;
    }

    // Claims a slot for `name` in `folder`; kNoSlot when all are taken (the file is then left
    // to the next run's clean-up after a signal).
    int claim(int folder, const std::string& name) {
        install_handler();
        if (name.size() >= kNameBytes) {
            return kNoSlot;
        }
        for (std::size_t i = 0; i < kSlots; ++i) {
            int expected = kFree;
            if (slots_[i].state.compare_exchange_strong(expected, kFilling)) {
                slots_[i].folder = folder;
                std::memcpy(slots_[i].name.data(), name.c_str(), name.size() + 1);
                slots_[i].state.store(kArmed);
                return static_cast<int>(i);
            }
        }
        return kNoSlot;
    }
    void open_window(int slot) { set(slot, kWindow); }
    void close_window(int slot, bool still_there) { set(slot, still_there ? kArmed : kFilling); }
    void release(int slot) { set(slot, kFree); }

  private:
    static constexpr std::size_t kNameBytes = NAME_MAX + 1;
    // A slot's states: unused; claimed, with nothing to remove on a signal; a file to remove;
    // a rename under way, waited for.
    static constexpr int kFree = 0;
    static constexpr int kFilling = 1;
    static constexpr int kArmed = 2;
    static constexpr int kWindow = 3;
    struct Slot {
        std::atomic<int> state{kFree};
        int folder = -1;
        std::array<char, kNameBytes> name{};
    };

    void set(int slot, int state) {
        if (slot != kNoSlot) {
            slots_[static_cast<std::size_t>(slot)].state.store(state);
        }
    }

    // A signal that the process ignored (nohup, a background shell) stays ignored.
    static void install_handler() {
        static std::once_flag installed;
        std::call_once(installed, [] {
            for (const int signal_number : kEndingSignals) {
                struct sigaction previous {};
                ::sigaction(signal_number, nullptr, &previous);
                if (previous.sa_handler == SIG_IGN) {
                    continue;
                }
                struct sigaction action {};
                action.sa_handler = on_ending_signal;
                sigemptyset(&action.sa_mask);
                for (const int other : kEndingSignals) {
                    sigaddset(&action.sa_mask, other);
                }
                ::sigaction(signal_number, &action, nullptr);
            }
        });
    }

    // Only async-signal-safe calls: unlinkat, signal, raise. The raised signal is delivered,
    // with its default effect, when the handler returns.
    static void on_ending_signal(int signal_number) {
        const int saved_errno = errno;
        table().remove_all();
        ::signal(signal_number, SIG_DFL);
        ::raise(signal_number);
        errno = saved_errno;
    }

    void remove_all() {
        for (Slot& slot : slots_) {
            int state = slot.state.load();
            while (state == kWindow) {
                state = slot.state.load();
            }
            if (state == kArmed) {
                ::unlinkat(slot.folder, slot.name.data(), 0);
            }
        }
    }

    std::array<Slot, kSlots> slots_{};
};
static_assert(std::atomic<int>::is_always_lock_free);

// Holds the ending signals back in this thread while a hidden file takes its name (or gives it
// back), and tells the handler of any other thread to wait for that.
class RenameWindow {
  public:
    explicit RenameWindow(int slot) : slot_(slot) {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal_number : kEndingSignals) {
            sigaddset(&blocked, signal_number);
        }
        ::pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
        PendingRemovals::table().open_window(slot_);
    }
    RenameWindow(const RenameWindow&) = delete;
    RenameWindow& operator=(const RenameWindow&) = delete;
    ~RenameWindow() {
        PendingRemovals::table().close_window(slot_, hidden_file_remains_);
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    // The hidden name no longer holds a file of this run's making.
    void hidden_file_gone() { hidden_file_remains_ = false; }

  private:
    int slot_;
    bool hidden_file_remains_ = true;
    sigset_t previous_{};
};

// How the hidden copies of a file are named: ".README.PDR.stamp-" and six random characters.
constexpr std::string_view kCopyKind = "stamp";
constexpr std::string_view kNewKind = "new";
constexpr std::string_view kKeptKind = "kept";
constexpr std::size_t kRandomChars = 6;
constexpr int kCopyNameTries = 100;
// How often a commit looks again after another program opened the original while it was
// exchanged, and how long it gives that program to write first.
constexpr int kCommitAttempts = 3;
constexpr std::chrono::milliseconds kOpenerGrace{10};

std::string hidden_prefix(const std::string& name, std::string_view kind) {
    return "." + name + "." + std::string(kind) + "-";
}

std::string random_suffix() {
    static constexpr std::string_view kChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
    std::string suffix;
    for (std::size_t i = 0; i < kRandomChars; ++i) {
        suffix += kChars[pick(random)];
    }
    return suffix;
}

bool is_hidden_copy_of(std::string_view entry, const std::string& name) {
    const std::string prefix = hidden_prefix(name, kCopyKind);
    return entry.size() == prefix.size() + kRandomChars && entry.starts_with(prefix);
}

std::optional<struct stat> entry_stat(int folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return info;
}

bool names_file(int folder, const std::string& name, const FileId& id) {
    const std::optional<struct stat> info = entry_stat(folder, name);
    return info && S_ISREG(info->st_mode) && id_of(*info) == id;
}

// A lease on the held file for the length of a commit: the system holds back any other
// program's open of the file until the lease is let go and tells this one, so that an open that
// found the original under its name just before the exchange is seen in time to give the name
// back. Where none can be taken (the file is open elsewhere, as by another run waiting for the
// lock, or it is on another file system, or has another owner) the checks alone stand guard.
class CommitLease {
  public:
    explicit CommitLease(int fd) : fd_(fd) {
#if defined(__linux__) && defined(F_SETLEASE)
        // The notice of an open goes by a signal whose default is to be ignored: it is asked
        // for, not waited on.
        held_ = fd_ >= 0 && ::fcntl(fd_, F_SETSIG, SIGURG) == 0 &&
                ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
#endif
    }
    CommitLease(const CommitLease&) = delete;
    CommitLease& operator=(const CommitLease&) = delete;
    ~CommitLease() {
#if defined(__linux__) && defined(F_SETLEASE)
        if (held_) {
            ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        }
#endif
    }

    // Has another program started to open the file since the lease was taken?
    bool broken() const {
#if defined(__linux__) && defined(F_GETLEASE)
        return held_ && ::fcntl(fd_, F_GETLEASE) != F_WRLCK;
#else
        return false;
#endif
    }

  private:
    int fd_;
    bool held_ = false;
};

// A hidden file that takes a name when committed: a copy of a held file, or a new file such as
// a report. It lives in the folder that was opened once; every step names it relative to that
// folder, and none follows a link. While it exists it is locked, so that a later run can tell
// it from a copy left by a run that was killed.
class PosixReplacement final : public Replacement {
  public:
    PosixReplacement(int folder, std::string target_name, std::optional<FileId> original,
                     int held = -1)
        : folder_(::fcntl(folder, F_DUPFD_CLOEXEC, 0)),
          target_name_(std::move(target_name)),
          original_(original),
          held_(held < 0 ? -1 : ::fcntl(held, F_DUPFD_CLOEXEC, 0)) {}
    ~PosixReplacement() override {
        if (fd_.get() >= 0 && !placed_ && !keep_hidden_) {
            ::unlinkat(folder_.get(), copy_name_.c_str(), 0);
        }
        PendingRemovals::table().release(slot_);
    }

    // Makes the hidden file beside the target, readable and writable by its owner alone until
    // it is given its modes; false with the error number when the folder does not allow it.
    bool create(std::string_view kind, int& error_number) {
        if (folder_.get() < 0) {
            error_number = errno;
            return false;
        }
        const std::string prefix = hidden_prefix(target_name_, kind);
        for (int attempt = 0; attempt < kCopyNameTries; ++attempt) {
            std::string name = prefix + random_suffix();
            const int fd = ::openat(folder_.get(), name.c_str(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                fd_.reset(fd);
                copy_name_ = std::move(name);
                ::flock(fd, LOCK_EX | LOCK_NB);
                slot_ = PendingRemovals::table().claim(folder_.get(), copy_name_);
                return true;
            }
            if (errno != EEXIST) {
                error_number = errno;
                return false;
            }
        }
        error_number = EEXIST;
        return false;
    }

    int descriptor() const { return fd_.get(); }

    IoStatus append(std::span<const char> bytes) override {
        return write_all(fd_.get(), bytes, nullptr);
    }

    IoStatus sync() override { return sync_fd(fd_.get()); }

    IoStatus commit() override {
        RenameWindow window(slot_);
        return rename_into_place(window);
    }

    // Where the file system exchanges two names in one step, the file that left the name is
    // looked at again after the exchange and put back when it is not the held file as checked:
    // an edit made by a program that takes no lock, up to the exchange itself, is never lost.
    // Elsewhere the check right before the rename is the last.
    IoStatus commit_unless_changed(const std::function<bool()>& unchanged, bool& changed) override {
        RenameWindow window(slot_);
        for (int attempt = 1;; ++attempt) {
            bool opened = false;
            const IoStatus status = commit_once(unchanged, window, changed, opened);
            if (!opened) {
                return status;
            }
            if (attempt == kCommitAttempts) {
                changed = true;
                return status;
            }
            // Another program opened the original while it was exchanged, and has it back under
            // its name now that the lease is let go: an editor writes (and the next look sees
            // it), while a reader, or a second run waiting for the lock, changes nothing.
            std::this_thread::sleep_for(kOpenerGrace);
        }
    }

    IoStatus sync_folder() override { return sync_fd(folder_.get()); }

  private:
    std::string kept_aside() const override { return kept_aside_; }

    // One try at the exchange, under a lease on the original: `opened` when another program
    // opened the original meanwhile, which then has its name back, as with a change.
    IoStatus commit_once(const std::function<bool()>& unchanged, RenameWindow& window,
                         bool& changed, bool& opened) {
        const CommitLease lease(held_.get());
        changed =
            !original_ || !names_file(folder_.get(), target_name_, *original_) || !unchanged();
        if (changed) {
            return IoStatus::failure("changed");
        }
        if (exchange() != 0) {
            if (!exchange_unsupported(errno)) {
                return errno_status(errno);
            }
            return rename_into_place(window);
        }
        changed = !names_file(folder_.get(), copy_name_, *original_) || !unchanged();
        if (!changed && !lease.broken()) {
            ::unlinkat(folder_.get(), copy_name_.c_str(), 0);
            window.hidden_file_gone();
            placed_ = true;
            return IoStatus::success();
        }
        if (exchange() != 0) {
            // The name keeps the copy, and the changed file stays under the hidden name. It
            // is moved to a name that no later run takes for a leftover copy to remove.
            const IoStatus why = errno_status(errno);
            changed = true;
            keep_hidden_ = true;
            window.hidden_file_gone();
            set_aside();
            return why;
        }
        opened = !changed;
        return IoStatus::failure("changed");
    }

    // The copy takes the target's name in one rename, inside an open rename window.
    IoStatus rename_into_place(RenameWindow& window) {
        if (::renameat(folder_.get(), copy_name_.c_str(), folder_.get(), target_name_.c_str()) !=
            0) {
            return errno_status(errno);
        }
        window.hidden_file_gone();
        placed_ = true;
        return IoStatus::success();
    }

    // Moves the hidden file, which now holds another program's edit of the original, to a
    // ".NAME.kept-XXXXXX" that the clean-up of leftover copies never matches.
    void set_aside() {
        for (int attempt = 0; attempt < kCopyNameTries; ++attempt) {
            std::string kept = hidden_prefix(target_name_, kKeptKind) + random_suffix();
            if (!entry_stat(folder_.get(), kept) &&
                ::renameat(folder_.get(), copy_name_.c_str(), folder_.get(), kept.c_str()) == 0) {
                kept_aside_ = std::move(kept);
                return;
            }
        }
        kept_aside_ = copy_name_;
    }

    int exchange() const {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
        return ::renameat2(folder_.get(), copy_name_.c_str(), folder_.get(), target_name_.c_str(),
                           RENAME_EXCHANGE);
#else
        errno = ENOSYS;
        return -1;
#endif
    }

    static bool exchange_unsupported(int error_number) {
        return error_number == EINVAL || error_number == ENOSYS || error_number == ENOTSUP ||
               error_number == EOPNOTSUPP;
    }

    ScopedFd folder_;
    std::string target_name_;
    std::optional<FileId> original_;
    ScopedFd held_;  // the original's own handle, shared, to lease it during the commit
    std::string copy_name_;
    ScopedFd fd_{-1};
    int slot_ = PendingRemovals::kNoSlot;
    bool placed_ = false;
    bool keep_hidden_ = false;  // it holds the only copy of a changed original
    std::string kept_aside_;    // where that changed original was moved, out of leftovers' way
};

OpenedReplacement replacement_failure(ReplacementFault fault, int error_number) {
    return {nullptr, fault, errno_status(error_number)};
}

// Gives the copy the original's owner, group and permission bits; only root, or an owner who
// belongs to the group, can.
bool keep_owner(int copy_fd, const struct stat& original, int& error_number) {
    struct stat copy {};
    if (::fstat(copy_fd, &copy) != 0) {
        error_number = errno;
        return false;
    }
    if ((copy.st_uid != original.st_uid || copy.st_gid != original.st_gid) &&
        ::fchown(copy_fd, original.st_uid, original.st_gid) != 0) {
        error_number = errno;
        return false;
    }
    if (::fchmod(copy_fd, original.st_mode & kPermissionBits) != 0) {
        error_number = errno;
        return false;
    }
    return true;
}

// The names of the extended attributes of `fd`: user.*, the POSIX ACL (system.posix_acl_*)
// and the security label (security.selinux) among them.
std::optional<std::vector<std::string>> attribute_names(int fd, int& error_number) {
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            error_number = errno;
            return errno == ENOTSUP ? std::optional(std::vector<std::string>{}) : std::nullopt;
        }
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got < 0 && errno == ERANGE) {
            continue;  // grew in between
        }
        if (got < 0) {
            error_number = errno;
            return std::nullopt;
        }
        std::vector<std::string> names;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const std::size_t end = list.find('\0', at);
            names.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return names;
    }
}

std::optional<std::string> attribute_value(int fd, const std::string& name, int& error_number) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) {
            error_number = errno;
            return std::nullopt;
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) {
            error_number = errno;
            return std::nullopt;
        }
    }
}

// Gives the copy every extended attribute of the original, after its modes (an ACL sets the
// group bits as its mask); false when any of them cannot be kept.
bool keep_attributes(int original_fd, int copy_fd, int& error_number) {
    const std::optional<std::vector<std::string>> names =
        attribute_names(original_fd, error_number);
    if (!names) {
        return false;
    }
    for (const std::string& name : *names) {
        const std::optional<std::string> value = attribute_value(original_fd, name, error_number);
        if (!value) {
            return false;
        }
        std::optional<std::string> present = attribute_value(copy_fd, name, error_number);
        if (present == value) {
            continue;  // as the folder gave it, a label above all
        }
        if (::fsetxattr(copy_fd, name.c_str(), value->data(), value->size(), 0) != 0) {
            error_number = errno;
            return false;
        }
    }
    return true;
}

// Removes the hidden copies of `name` that runs killed while they wrote left behind: one of the
// file's owner, a plain file, that nobody holds locked. Only a run that holds the file itself
// locked exclusively calls this, so no live run is between making its copy and locking it.
void remove_leftovers(int folder, const std::string& name, uid_t owner) {
    const int listing_fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listing_fd >= 0 ? ::fdopendir(listing_fd) : nullptr;
    if (listing == nullptr) {
        if (listing_fd >= 0) {
            ::close(listing_fd);
        }
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing)) {
        if (is_hidden_copy_of(entry->d_name, name)) {
            found.emplace_back(entry->d_name);
        }
    }
    ::closedir(listing);
    for (const std::string& leftover : found) {
        const ScopedFd fd(::openat(folder, leftover.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_nlink != 1 || (info.st_uid != owner && info.st_uid != ::geteuid()) ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        if (names_file(folder, leftover, id_of(info))) {
            ::unlinkat(folder, leftover.c_str(), 0);
        }
    }
}

// Where a held file was found when it was opened: the folder, opened then, and its name there.
struct Place {
    ScopedFd folder{-1};
    std::string name;
};

class PosixHeldFile final : public HeldFile {
  public:
    PosixHeldFile(int fd, Place place) : fd_(fd), place_(std::move(place)) {}

    int descriptor() const override { return fd_.get(); }

    // flock works on any descriptor, read-only ones included, and is released with it.
    bool lock(LockKind kind, std::chrono::milliseconds wait) override {
        const int operation = (kind == LockKind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (::flock(fd_.get(), operation) == 0) {
                if (kind == LockKind::exclusive) {
                    remove_own_leftovers();
                }
                return true;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                return true;  // a file system without locks: the byte check still guards
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(kLockPoll);
        }
    }

    std::optional<FileFacts> facts() override {
        struct stat info {};
        if (::fstat(fd_.get(), &info) != 0) {
            return std::nullopt;
        }
        return FileFacts{id_of(info), static_cast<std::uint64_t>(info.st_nlink),
                         (info.st_mode & kAnyWrite) == 0};
    }

    std::optional<std::size_t> read(std::span<char> buffer) override {
        for (;;) {
            const ssize_t got = ::read(fd_.get(), buffer.data(), buffer.size());
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                return std::nullopt;
            }
        }
    }

    std::optional<std::uint64_t> size() override {
        struct stat info {};
        if (::fstat(fd_.get(), &info) != 0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(info.st_size);
    }

    IoStatus read_at(std::uint64_t offset, std::span<char> buffer) override {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t got = ::pread(fd_.get(), buffer.data() + done, buffer.size() - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return errno_status(errno);
            }
            if (got == 0) {
                return IoStatus::failure("unexpected end of file");
            }
            done += static_cast<std::size_t>(got);
        }
        return IoStatus::success();
    }

    IoStatus write_at(std::uint64_t offset, std::span<const char> bytes) override {
        const auto at = static_cast<off_t>(offset);
        return write_all(fd_.get(), bytes, &at);
    }

    IoStatus truncate(std::uint64_t length) override {
        while (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0) {
            if (errno != EINTR) {
                return errno_status(errno);
            }
        }
        return IoStatus::success();
    }

    IoStatus sync() override { return sync_fd(fd_.get()); }

    // The copy goes beside the file itself, in the folder opened with it, so a link stays a
    // link and the rename never crosses file systems.
    OpenedReplacement start_replacement() override {
        struct stat info {};
        if (place_.folder.get() < 0) {
            return replacement_failure(ReplacementFault::not_writable, EBADF);
        }
        if (::fstat(fd_.get(), &info) != 0) {
            return replacement_failure(ReplacementFault::cannot_create, errno);
        }
        auto replacement = std::make_unique<PosixReplacement>(place_.folder.get(), place_.name,
                                                              id_of(info), fd_.get());
        int error_number = 0;
        if (!replacement->create(kCopyKind, error_number)) {
            return replacement_failure(ReplacementFault::cannot_create, error_number);
        }
        if (!keep_owner(replacement->descriptor(), info, error_number)) {
            return replacement_failure(ReplacementFault::cannot_keep_owner, error_number);
        }
        if (!keep_attributes(fd_.get(), replacement->descriptor(), error_number)) {
            return replacement_failure(ReplacementFault::cannot_keep_attributes, error_number);
        }
        return {std::move(replacement), ReplacementFault::none, IoStatus::success()};
    }

  private:
    void remove_own_leftovers() {
        struct stat info {};
        if (place_.folder.get() >= 0 && ::fstat(fd_.get(), &info) == 0) {
            remove_leftovers(place_.folder.get(), place_.name, info.st_uid);
        }
    }

    ScopedFd fd_;
    Place place_;
};

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

constexpr std::string_view kReasonReplacedAtOpen = "it was replaced while it was opened";
constexpr std::string_view kReasonOpenFolder =
    "its folder can be changed by users other than its owner";
constexpr std::string_view kReasonForeignLink = "it is reached through a link of another user";
constexpr std::string_view kReasonReadOnlyRun = "it was opened for reading only";
constexpr std::string_view kReasonNoFolder = "its folder cannot be opened: ";

std::string real_regular_file(const std::string& path);

// A folder in which users other than the file's owner can rename or remove entries; a sticky
// folder lets them remove only their own.
bool open_to_others(const struct stat& folder, const struct stat& file) {
    const bool foreign_owner = folder.st_uid != file.st_uid && folder.st_uid != 0;
    const bool shared =
        (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (folder.st_mode & S_ISVTX) == 0;
    return foreign_owner || shared;
}

// Does `path` pass through a link to a folder that a user other than root and the file's owner
// made? Such a user chose where it leads. (A user who flips such a link between this look and
// the opening can still pass it; the last name is looked at once, in find_place.)
bool passes_foreign_folder_link(const std::string& path, const struct stat& file) {
    for (std::size_t end = path.find('/', 1); end != std::string::npos;
         end = path.find('/', end + 1)) {
        struct stat info {};
        if (::lstat(path.substr(0, end).c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
            info.st_uid != 0 && info.st_uid != file.st_uid) {
            return true;
        }
    }
    return false;
}

// Finds where the held file `file` lies, through any links of `path`, and says why it must not
// be written when its place is not safe for this run's user: a folder that others could change
// under a run that is not the file's owner, or, for root, a link that another user made to a
// file that is not theirs.
std::optional<std::string> find_place(const std::string& path, const struct stat& file,
                                      Place& place) {
    const std::string real = real_regular_file(path);
    if (real.empty()) {
        return std::string(kReasonReplacedAtOpen);
    }
    place.folder.reset(
        ::open(folder_of(real).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (place.folder.get() < 0) {
        return std::string(kReasonNoFolder) + errno_status(errno).reason();
    }
    place.name = name_of(real);
    struct stat folder {};
    if (!names_file(place.folder.get(), place.name, id_of(file)) ||
        ::fstat(place.folder.get(), &folder) != 0) {
        return std::string(kReasonReplacedAtOpen);
    }
    const uid_t user = ::geteuid();
    if (user != file.st_uid && open_to_others(folder, file)) {
        return std::string(kReasonOpenFolder);
    }
    if (user == 0 && passes_foreign_folder_link(path, file)) {
        return std::string(kReasonForeignLink);
    }
    // One look at the last name decides: the opened file itself, or a link whose owner is
    // trusted. Two looks could each see what a user who flips the name wants them to see.
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        return std::string(kReasonReplacedAtOpen);
    }
    if (!S_ISLNK(named.st_mode)) {
        return id_of(named) == id_of(file) ? std::nullopt
                                           : std::optional(std::string(kReasonReplacedAtOpen));
    }
    if (user == 0 && named.st_uid != 0 && named.st_uid != file.st_uid) {
        return std::string(kReasonForeignLink);
    }
    return std::nullopt;
}

// Opens a file that a run may write: the handle, its place, and why it may not be written when
// it may not.
OpenedFile open_for_writing(const std::string& path) {
    int error_number = 0;
    int fd = open_regular(path, O_RDWR, error_number);
    if (fd < 0) {
        if (!refuses_writing_only(error_number)) {
            return {nullptr, errno_status(error_number)};
        }
        IoStatus why_not_written = errno_status(error_number);
        fd = open_regular(path, O_RDONLY, error_number);
        if (fd < 0) {
            return {nullptr, errno_status(error_number)};
        }
        return {std::make_unique<PosixHeldFile>(fd, Place{}), std::move(why_not_written)};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Its place cannot be judged without its identity: it is read, never written.
        const IoStatus why_not_written = errno_status(errno);
        return {std::make_unique<PosixHeldFile>(fd, Place{}), why_not_written};
    }
    Place place;
    if (const std::optional<std::string> unsafe = find_place(path, info, place)) {
        return {std::make_unique<PosixHeldFile>(fd, Place{}), IoStatus::failure(*unsafe)};
    }
    return {std::make_unique<PosixHeldFile>(fd, std::move(place)), IoStatus::success()};
}

OpenedFile open_for_reading(const std::string& path) {
    int error_number = 0;
    const int fd = open_regular(path, O_RDONLY, error_number);
    if (fd < 0) {
        return {nullptr, errno_status(error_number)};
    }
    return {std::make_unique<PosixHeldFile>(fd, Place{}),
            IoStatus::failure(std::string(kReasonReadOnlyRun))};
}

std::string current_directory() {
    std::string buffer(PATH_MAX, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// argv[0], looked up through PATH when it has no slash.
std::string path_from_argv0(const char* argv0) {
    if (argv0 == nullptr) {
        return {};
    }
    const char* search = std::getenv("PATH");
    return search_path(argv0, search != nullptr ? search : "", current_directory(),
                       is_executable_file);
}

std::string read_link(const char* link) {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        const ssize_t length = ::readlink(link, buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The path the kernel was given when the program was started, where it records one.
std::string exec_path() {
#if defined(__linux__) && defined(AT_EXECFN)
    const auto recorded = ::getauxval(AT_EXECFN);
    if (recorded != 0) {
        return reinterpret_cast<const char*>(recorded);
    }
#endif
    return {};
}

// The absolute path with every link resolved, when it leads to an existing regular file.
std::string real_regular_file(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return {};
    }
    std::string real(resolved);
    std::free(resolved);
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    return real;
}

PathKind kind_of(const struct stat& info) {
    return S_ISREG(info.st_mode)   ? PathKind::regular_file
           : S_ISDIR(info.st_mode) ? PathKind::folder
                                   : PathKind::other;
}

// Calls `visit` with each name of the folder open as `fd`, through a descriptor of its own, so
// that listings on several threads never share a position.
IoStatus list_names(int fd, const std::function<bool(std::string_view)>& visit) {
    const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) {
        return errno_status(errno);
    }
    DIR* stream = ::fdopendir(own);
    if (stream == nullptr) {
        const int error_number = errno;
        ::close(own);
        return errno_status(error_number);
    }
    IoStatus status = IoStatus::success();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) {
                status = errno_status(errno);
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && !visit(name)) {
            break;
        }
    }
    ::closedir(stream);
    return status;
}

// A folder held by its descriptor: every entry is reached relative to it (openat, fstatat),
// so no path grows with the depth of the tree.
class PosixFolder final : public Folder {
  public:
    explicit PosixFolder(int fd) : fd_(fd) {}

    static OpenedFolder open_at(int parent, const char* name) {
        const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return {nullptr, errno_status(errno)};
        }
        return {std::make_shared<PosixFolder>(fd), IoStatus::success()};
    }

    IoStatus list(const std::function<bool(std::string_view)>& visit) override {
        return list_names(fd_.get(), visit);
    }

    EntryFacts entry_facts(const std::string& name) override {
        EntryFacts facts;
        struct stat info {};
        if (::fstatat(fd_.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            note_trouble(facts, errno);
            return facts;
        }
        facts.is_link = S_ISLNK(info.st_mode);
        if (facts.is_link && ::fstatat(fd_.get(), name.c_str(), &info, 0) != 0) {
            facts.link_circles = errno == ELOOP;
            return facts;
        }
        facts.kind = kind_of(info);
        facts.id = id_of(info);
        return facts;
    }

    bool is_regular_file(const std::string& name) override {
        struct stat info {};
        return ::fstatat(fd_.get(), name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode);
    }

    OpenedFolder open_folder(const std::string& name) override {
        return open_at(fd_.get(), name.c_str());
    }

    OpenedFile open_file(const std::string& name) override;

  private:
    ScopedFd fd_;
};

OpenedFile PosixFolder::open_file(const std::string& name) {
    int error_number = 0;
    const int fd = open_regular(name, O_RDONLY, error_number, fd_.get());
    if (fd < 0) {
        return {nullptr, errno_status(error_number)};
    }
    return {std::make_unique<PosixHeldFile>(fd, Place{}),
            IoStatus::failure(std::string(kReasonReadOnlyRun))};
}

// A report written straight into what its path names: a device, a pipe, or standard output
// itself. There is nothing to replace, so committing it is only its last write.
class DirectFile final : public Replacement {
  public:
    explicit DirectFile(int fd) : fd_(fd) {}

    IoStatus append(std::span<const char> bytes) override {
        return write_all(fd_.get(), bytes, nullptr);
    }
    // A pipe or a terminal has nothing to flush.
    IoStatus sync() override {
        const IoStatus status = sync_fd(fd_.get());
        return status.ok() || errno == EINVAL || errno == EROFS ? IoStatus::success() : status;
    }
    IoStatus commit() override { return IoStatus::success(); }
    IoStatus sync_folder() override { return IoStatus::success(); }

  private:
    ScopedFd fd_;
};

constexpr std::string_view kReasonLinkLeadsNowhere = "it is a link that leads nowhere";

// Standard output, when `info` is the very file it writes to: written through it, at its
// offset, rather than replaced under the shell that opened it.
bool is_standard_output(const struct stat& info) {
    struct stat out {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && id_of(out) == id_of(info);
}

// What was opened must be what was looked at: a name switched meanwhile to a regular file would
// otherwise have its first bytes written over.
OpenedReplacement direct_file(const std::string& path, const struct stat& info) {
    ScopedFd fd(is_standard_output(info) ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                                         : ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        return replacement_failure(ReplacementFault::cannot_create, errno);
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || id_of(opened) != id_of(info) ||
        (S_ISREG(opened.st_mode) && !is_standard_output(opened))) {
        return {nullptr, ReplacementFault::cannot_create,
                IoStatus::failure(std::string(kReasonReplacedAtOpen))};
    }
    return {std::make_unique<DirectFile>(fd.release()), ReplacementFault::none,
            IoStatus::success()};
}

// A report's file: a new hidden file in the folder of the file its path leads to (the target of
// a link), renamed over it when the run is over. A new report gets the mode the umask gives a
// user's new files; one that replaces an old report keeps the old one's permission bits.
OpenedReplacement start_report_file(const std::string& path) {
    struct stat named {};
    struct stat target {};
    const bool exists = ::lstat(path.c_str(), &named) == 0;
    const bool is_link = exists && S_ISLNK(named.st_mode);
    const bool target_exists = exists && ::stat(path.c_str(), &target) == 0;
    if (is_link && !target_exists) {
        return {nullptr, ReplacementFault::cannot_create,
                IoStatus::failure(std::string(kReasonLinkLeadsNowhere))};
    }
    // Before anything is opened: root writes through no link of another user, be it to a file,
    // a device or a pipe, as the last name or as a folder on the way.
    if (::geteuid() == 0 && target_exists &&
        ((is_link && named.st_uid != 0 && named.st_uid != target.st_uid) ||
         passes_foreign_folder_link(path, target))) {
        return {nullptr, ReplacementFault::cannot_create,
                IoStatus::failure(std::string(kReasonForeignLink))};
    }
    if (target_exists && (!S_ISREG(target.st_mode) || is_standard_output(target))) {
        return direct_file(path, target);
    }
    const std::string real = target_exists ? real_regular_file(path) : path;
    const ScopedFd folder(
        ::open(folder_of(real).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (folder.get() < 0) {
        return replacement_failure(ReplacementFault::cannot_create, errno);
    }
    auto file = std::make_unique<PosixReplacement>(folder.get(), name_of(real), std::nullopt);
    int error_number = 0;
    if (!file->create(kNewKind, error_number)) {
        return replacement_failure(ReplacementFault::cannot_create, error_number);
    }
    const mode_t mode =
        target_exists ? target.st_mode & kPermissionBits : kNewFileMode & ~process_umask();
    if (::fchmod(file->descriptor(), mode) != 0) {
        return replacement_failure(ReplacementFault::cannot_create, errno);
    }
    return {std::move(file), ReplacementFault::none, IoStatus::success()};
}

class PosixSystem final : public System {
  public:
    PosixSystem(int argc, char** argv) {
        argv0_ = argc > 0 ? argv[0] : nullptr;
        for (int i = 1; i < argc; ++i) {
            if (i > 1) {
                tail_ += ' ';
            }
            tail_ += argv[i];
            arguments_.emplace_back(argv[i]);
        }
    }

    std::uint16_t os_version() override { return kReportedVersion; }

    // /proc/self/exe where it is mounted, else the path the program was started by, else
    // argv[0]; each resolved, since argv[0] can be anything the caller chose.
    std::string own_path() override {
        std::string path = read_link("/proc/self/exe");
        if (path.empty()) {
            path = exec_path();
        }
        if (path.empty()) {
            path = path_from_argv0(argv0_);
        }
        return real_regular_file(path);
    }

    PathStyle path_style() const override { return kPosixPaths; }

    std::string command_tail() override { return tail_; }

    std::vector<std::string> arguments() override { return arguments_; }

    std::optional<std::string> environment_variable(const std::string& name) override {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    }

    bool stdout_is_terminal() override { return ::isatty(STDOUT_FILENO) == 1; }
    bool stderr_is_terminal() override { return ::isatty(STDERR_FILENO) == 1; }
    bool stderr_in_foreground() override { return ::tcgetpgrp(STDERR_FILENO) == ::getpgrp(); }

    bool is_regular_file(const std::string& path) override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    PathKind path_kind(const std::string& path) override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            return PathKind::missing;
        }
        return S_ISREG(info.st_mode)   ? PathKind::regular_file
               : S_ISDIR(info.st_mode) ? PathKind::folder
                                       : PathKind::other;
    }

    EntryFacts entry_facts(const std::string& path) override {
        EntryFacts facts;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            note_trouble(facts, errno);
            return facts;
        }
        facts.is_link = S_ISLNK(info.st_mode);
        if (facts.is_link && ::stat(path.c_str(), &info) != 0) {
            facts.link_circles = errno == ELOOP;
            return facts;
        }
        facts.kind = S_ISREG(info.st_mode)   ? PathKind::regular_file
                     : S_ISDIR(info.st_mode) ? PathKind::folder
                                             : PathKind::other;
        facts.id = id_of(info);
        return facts;
    }

    IoStatus list_folder(const std::string& dir,
                         const std::function<bool(std::string_view)>& visit) override {
        const ScopedFd folder(
            ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
        if (folder.get() < 0) {
            return errno_status(errno);
        }
        return list_names(folder.get(), visit);
    }

    std::string real_path(const std::string& path) override {
        char* resolved = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
        if (resolved == nullptr) {
            return {};
        }
        std::string real(resolved);
        std::free(resolved);
        return real;
    }

    std::optional<FileId> file_id(const std::string& path) override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return std::nullopt;
        }
        return id_of(info);
    }

    OpenedFile open_file(const std::string& path, FileAccess access) override {
        return access == FileAccess::read ? open_for_reading(path) : open_for_writing(path);
    }

    OpenedFolder open_folder(const std::string& dir) override {
        return PosixFolder::open_at(AT_FDCWD, dir.empty() ? "." : dir.c_str());
    }

    OpenedReplacement start_new_file(const std::string& path) override {
        return start_report_file(path);
    }

    unsigned processor_count() override {
        return std::max(1U, std::thread::hardware_concurrency());
    }

    std::chrono::nanoseconds monotonic_time() override {
        return std::chrono::steady_clock::now().time_since_epoch();
    }

    IoStatus write_stdout(std::string_view bytes) override {
        return write_to(STDOUT_FILENO, bytes);
    }
    IoStatus write_stderr(std::string_view bytes) override {
        return write_to(STDERR_FILENO, bytes);
    }

    std::optional<std::string> read_stdin(std::size_t most) override {
        std::string bytes;
        std::array<char, kStdinBlock> block{};
        while (bytes.size() < most) {
            const ssize_t got =
                ::read(STDIN_FILENO, block.data(), std::min(block.size(), most - bytes.size()));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return std::nullopt;
            }
            if (got == 0) {
                break;
            }
            bytes.append(block.data(), static_cast<std::size_t>(got));
        }
        return bytes;
    }

    std::optional<std::size_t> read_stdin_some(std::span<char> buffer) override {
        while (true) {
            const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return std::nullopt;
            }
            return static_cast<std::size_t>(got);
        }
    }

    static IoStatus write_to(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t put = ::write(fd, bytes.data(), bytes.size());
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put < 0 && errno == EPIPE) {
                return IoStatus::success();  // the reader has gone; the run goes on regardless
            }
            if (put < 0) {
                return errno_status(errno);
            }
            if (put == 0) {
                return errno_status(ENOSPC);
            }
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
        return IoStatus::success();
    }

    // Only a run in the terminal's foreground may write to it: a background one would be
    // stopped by SIGTTOU (with stty tostop) and never end.
    std::unique_ptr<Helper> start_helper(const std::string& program,
                                         const std::vector<std::string>& arguments) override {
        return start_posix_helper(program, arguments);
    }

    ChildOutcome run_child(const ChildRequest& request) override {
        return run_posix_child(request);
    }

    std::string find_program(const std::string& name) override {
        const std::string own = own_path();
        const std::size_t slash = own.find_last_of('/');
        return find_posix_program(name, slash == std::string::npos ? "" : own.substr(0, slash + 1));
    }

    void ring_bell() override {
        const ScopedFd tty(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
        if (tty.get() < 0 || ::tcgetpgrp(tty.get()) != ::getpgrp()) {
            return;
        }
        const char bell = '\a';
        [[maybe_unused]] const ssize_t ignored = ::write(tty.get(), &bell, 1);
    }

  private:
    const char* argv0_ = nullptr;
    std::string tail_;
    std::vector<std::string> arguments_;
};

}  // namespace

std::unique_ptr<System> make_native_system(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    process_umask();  // read while the process has one thread
    return std::make_unique<PosixSystem>(argc, argv);
}

}  // namespace pdrchk
