/*
 * Answers the checker's system calls from three strings and a counter: the description, the
 * command tail, the captured output and the bells rung. Path queries all go through
 * is_description(), so one name is a regular file, the empty path and "/" are folders, and any
 * other path is missing. open_file() hands out handles that refer to the stored description
 * itself, so a write, a truncation or a committed replacement shows at once in description(). The
 * handles and replacements hold references into the PageSystem, which must therefore outlive them.
 */
#include "web/page_system.h"

#include <algorithm>

#include "platform/memory_file.h"
#include "platform/path_folder.h"
#include "verdict/locate.h"

namespace pdrchk::web {
namespace {

// DOS 6.22, as pdrchk.exe asks for 2.0 or later.
constexpr std::uint16_t kPageOsVersion = 622;
constexpr std::string_view kOwnPath = "/PDRCHK.EXE";
// Path queries and open handles report this same id, so a caller comparing the two finds one file.
constexpr FileId kDescriptionId{1, 1};
constexpr std::string_view kNoSuchFile = "No such file or directory";

// The description's bytes, read and written through one handle as a file on disk would be.
class PageFile final : public HeldFile {
  public:
    explicit PageFile(std::string& bytes) : bytes_(bytes) {}

    bool lock(LockKind, std::chrono::milliseconds) override { return true; }
    std::optional<FileFacts> facts() override { return FileFacts{kDescriptionId, 1, false}; }
    std::optional<std::size_t> read(std::span<char> buffer) override {
        return read_at_cursor(bytes_, at_, buffer);
    }
    std::optional<std::uint64_t> size() override { return bytes_.size(); }
    IoStatus read_at(std::uint64_t offset, std::span<char> buffer) override {
        return read_at_offset(bytes_, offset, buffer);
    }
    // Growing comes before the copy, which would otherwise run past the end of the string. With 10
    // bytes held, 4 bytes at offset 12 resize it to 16 and leave bytes 10 and 11 zero; a write
    // inside the present length keeps the size.
    IoStatus write_at(std::uint64_t offset, std::span<const char> bytes) override {
        const auto at = static_cast<std::size_t>(offset);
        if (bytes_.size() < at + bytes.size()) {
            bytes_.resize(at + bytes.size(), '\0');
        }
        std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
        return IoStatus::success();
    }
    // A length beyond the present size extends the bytes with zeros instead of cutting them.
    IoStatus truncate(std::uint64_t length) override {
        bytes_.resize(static_cast<std::size_t>(length), '\0');
        return IoStatus::success();
    }
    IoStatus sync() override { return IoStatus::success(); }
    OpenedReplacement start_replacement() override;

  private:
    std::string& bytes_;
    std::size_t at_ = 0;
};

// A stamped copy, which takes the description's place when committed.
class PageReplacement final : public Replacement {
  public:
    explicit PageReplacement(std::string& target) : target_(target) {}

    IoStatus append(std::span<const char> bytes) override {
        copy_.append(bytes.data(), bytes.size());
        return IoStatus::success();
    }
    IoStatus sync() override { return IoStatus::success(); }
    // Until this runs, the appended bytes sit in copy_ and the target keeps its old content. The
    // move leaves copy_ unspecified, so commit once, after the last append.
    IoStatus commit() override {
        target_ = std::move(copy_);
        return IoStatus::success();
    }
    IoStatus sync_folder() override { return IoStatus::success(); }

  private:
    std::string& target_;
    std::string copy_;
};

// Defined here because PageReplacement must be a complete type. The replacement refers to the
// string, not to this handle, so it may outlive the handle.
OpenedReplacement PageFile::start_replacement() {
    return {std::make_unique<PageReplacement>(bytes_), ReplacementFault::none, IoStatus::success()};
}

}  // namespace

PageSystem::PageSystem(std::string description, std::string command_tail)
    : description_(std::move(description)), command_tail_(std::move(command_tail)) {}

// The match is exact: another letter case or a leading "/" makes it a different, missing file.
bool PageSystem::is_description(const std::string& path) const {
    return path == kDescriptionName;
}

std::uint16_t PageSystem::os_version() {
    return kPageOsVersion;
}
std::string PageSystem::own_path() {
    return std::string(kOwnPath);
}
PathStyle PageSystem::path_style() const {
    return kPosixPaths;
}
std::string PageSystem::command_tail() {
    return command_tail_;
}
// The tail stays one argument, blanks included: " V " gives one element, and an empty tail gives
// none.
std::vector<std::string> PageSystem::arguments() {
    return command_tail_.empty() ? std::vector<std::string>{}
                                 : std::vector<std::string>{command_tail_};
}
std::optional<std::string> PageSystem::environment_variable(const std::string&) {
    return std::nullopt;
}
bool PageSystem::stdout_is_terminal() {
    return false;
}
bool PageSystem::stderr_is_terminal() {
    return false;
}
bool PageSystem::stderr_in_foreground() {
    return false;
}

bool PageSystem::is_regular_file(const std::string& path) {
    return is_description(path);
}

PathKind PageSystem::path_kind(const std::string& path) {
    if (is_description(path)) {
        return PathKind::regular_file;
    }
    return path.empty() || path == "/" ? PathKind::folder : PathKind::missing;
}

EntryFacts PageSystem::entry_facts(const std::string& path) {
    EntryFacts facts;
    facts.kind = path_kind(path);
    if (facts.kind == PathKind::regular_file) {
        facts.id = kDescriptionId;
    }
    return facts;
}

IoStatus PageSystem::list_folder(const std::string& dir,
                                 const std::function<bool(std::string_view)>& visit) {
    if (dir.empty()) {
        visit(kDescriptionName);
    }
    return IoStatus::success();
}

// The empty path gives "/", and a missing path gives an empty string.
std::string PageSystem::real_path(const std::string& path) {
    return path_kind(path) == PathKind::missing ? std::string() : "/" + path;
}

std::optional<FileId> PageSystem::file_id(const std::string& path) {
    return is_description(path) ? std::optional<FileId>(kDescriptionId) : std::nullopt;
}

OpenedFolder PageSystem::open_folder(const std::string& dir) {
    return PathFolder::open_path_folder(*this, dir);
}

// The requested access is ignored. Each call gives a new handle with its own cursor at 0 over the
// same bytes.
OpenedFile PageSystem::open_file(const std::string& path, FileAccess) {
    if (!is_description(path)) {
        return {nullptr, IoStatus::failure(std::string(kNoSuchFile))};
    }
    return {std::make_unique<PageFile>(description_), IoStatus::success()};
}

// Refuses even the description's name; its replacement starts from an opened handle.
OpenedReplacement PageSystem::start_new_file(const std::string&) {
    return {nullptr, ReplacementFault::cannot_create,
            IoStatus::failure("the page writes no new files")};
}

unsigned PageSystem::processor_count() {
    return 1;
}
// The clock stands still, so any measured interval is zero.
std::chrono::nanoseconds PageSystem::monotonic_time() {
    return std::chrono::nanoseconds{0};
}

IoStatus PageSystem::write_stdout(std::string_view bytes) {
    standard_output_ += bytes;
    return IoStatus::success();
}
// The text is dropped, yet success is reported so that the run carries on as if it were written.
IoStatus PageSystem::write_stderr(std::string_view) {
    return IoStatus::success();
}
std::optional<std::string> PageSystem::read_stdin(std::size_t) {
    return std::nullopt;
}
void PageSystem::ring_bell() {
    ++bells_;
}

}  // namespace pdrchk::web
