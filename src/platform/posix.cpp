// The System on Linux and other POSIX systems.
#include "platform/native.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/auxv.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "platform/posix_helper.h"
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
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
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

// Opens `path` without blocking and keeps it only when it is a regular file, so that a FIFO or
// a device put in the file's place can never stall the run.
int open_regular(const std::string& path, int access, int& error_number, int folder = AT_FDCWD) {
    ScopedFd fd(::openat(folder, path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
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
    return fd.release();  // O_NONBLOCK changes nothing for a regular file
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

class PosixHeldFile final : public HeldFile {
  public:
    explicit PosixHeldFile(int fd) : fd_(fd) {}

    int descriptor() const override { return fd_.get(); }

    // flock works on any descriptor, read-only ones included, and is released with it.
    bool lock(LockKind kind, std::chrono::milliseconds wait) override {
        const int operation = (kind == LockKind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (::flock(fd_.get(), operation) == 0) {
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

  private:
    ScopedFd fd_;
};

// Holds back the signals that end a run from the keyboard or a service manager while a
// replacement exists, so that an interrupted run still removes or renames its copy. (SIGKILL
// cannot be held back; it may leave the copy, never a damaged original.)
class HeldBackSignals {
  public:
    HeldBackSignals() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            sigaddset(&blocked, signal_number);
        }
        ::sigprocmask(SIG_BLOCK, &blocked, &previous_);
    }
    HeldBackSignals(const HeldBackSignals&) = delete;
    HeldBackSignals& operator=(const HeldBackSignals&) = delete;
    ~HeldBackSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

  private:
    sigset_t previous_{};
};

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

class PosixReplacement final : public Replacement {
  public:
    explicit PosixReplacement(std::string target_path) : target_path_(std::move(target_path)) {}
    ~PosixReplacement() override {
        if (fd_.get() >= 0 && !committed_) {
            ::unlink(copy_path_.c_str());
        }
    }

    // Makes the copy, a hidden file beside the target; false with the error number when the
    // folder does not allow it.
    bool create(int& error_number, std::string_view kind = "stamp") {
        const std::size_t slash = target_path_.find_last_of('/');
        std::string name_template = target_path_.substr(0, slash + 1) + "." +
                                    target_path_.substr(slash + 1) + "." + std::string(kind) +
                                    "-XXXXXX";
        const int fd = ::mkostemp(name_template.data(), O_CLOEXEC);
        if (fd < 0) {
            error_number = errno;
            return false;
        }
        copy_path_ = std::move(name_template);
        fd_.reset(fd);
        return true;
    }

    int descriptor() const { return fd_.get(); }

    IoStatus append(std::span<const char> bytes) override {
        return write_all(fd_.get(), bytes, nullptr);
    }

    IoStatus sync() override { return sync_fd(fd_.get()); }

    IoStatus commit() override {
        if (::rename(copy_path_.c_str(), target_path_.c_str()) != 0) {
            return errno_status(errno);
        }
        committed_ = true;
        return IoStatus::success();
    }

    IoStatus sync_folder() override {
        const ScopedFd folder(
            ::open(folder_of(target_path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0) {
            return errno_status(errno);
        }
        return sync_fd(folder.get());
    }

  private:
    HeldBackSignals held_back_;  // first in, last out: covers the copy's whole life
    std::string target_path_;
    std::string copy_path_;
    ScopedFd fd_{-1};
    bool committed_ = false;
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

// Opens the regular file `path` (relative to the folder `folder`) for reading and writing
// where the file allows it, else for reading.
OpenedFile open_file_in(int folder, const std::string& path) {
    int error_number = 0;
    int fd = open_regular(path, O_RDWR, error_number, folder);
    if (fd >= 0) {
        return {std::make_unique<PosixHeldFile>(fd), IoStatus::success()};
    }
    if (!refuses_writing_only(error_number)) {
        return {nullptr, errno_status(error_number)};
    }
    const IoStatus why_not_written = errno_status(error_number);
    fd = open_regular(path, O_RDONLY, error_number, folder);
    if (fd < 0) {
        return {nullptr, errno_status(error_number)};
    }
    return {std::make_unique<PosixHeldFile>(fd), why_not_written};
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
    return open_file_in(fd_.get(), name);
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
        DIR* stream = ::opendir(dir.empty() ? "." : dir.c_str());
        if (stream == nullptr) {
            return errno_status(errno);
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

    OpenedFile open_file(const std::string& path) override { return open_file_in(AT_FDCWD, path); }

    OpenedFolder open_folder(const std::string& dir) override {
        return PosixFolder::open_at(AT_FDCWD, dir.empty() ? "." : dir.c_str());
    }

    OpenedReplacement start_replacement(const std::string& path, HeldFile& original) override {
        auto* held = dynamic_cast<PosixHeldFile*>(&original);
        struct stat info {};
        if (held == nullptr || ::fstat(held->descriptor(), &info) != 0) {
            return replacement_failure(ReplacementFault::cannot_create, EBADF);
        }
        // The copy goes beside the file itself, so a link stays a link and the rename never
        // crosses file systems.
        const std::string target = real_regular_file(path);
        if (target.empty()) {
            return replacement_failure(ReplacementFault::cannot_create, ENOENT);
        }
        auto replacement = std::make_unique<PosixReplacement>(target);
        int error_number = 0;
        if (!replacement->create(error_number)) {
            return replacement_failure(ReplacementFault::cannot_create, error_number);
        }
        if (!keep_owner(replacement->descriptor(), info, error_number)) {
            return replacement_failure(ReplacementFault::cannot_keep_owner, error_number);
        }
        return {std::move(replacement), ReplacementFault::none, IoStatus::success()};
    }

    OpenedReplacement start_new_file(const std::string& path) override {
        auto file = std::make_unique<PosixReplacement>(path);
        int error_number = 0;
        if (!file->create(error_number, "new")) {
            return replacement_failure(ReplacementFault::cannot_create, error_number);
        }
        // mkstemp makes the file for its owner alone; a report is for whoever may read it.
        if (::fchmod(file->descriptor(), kNewFileMode & ~process_umask()) != 0) {
            return replacement_failure(ReplacementFault::cannot_create, errno);
        }
        return {std::move(file), ReplacementFault::none, IoStatus::success()};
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
