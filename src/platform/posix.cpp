// The System on Linux and other POSIX systems.
#include "platform/native.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace pdrchk {
namespace {

// There is no DOS version here; report one that every version test admits.
constexpr std::uint16_t kReportedVersion = 1000;

IoStatus errno_status(int error_number) {
    return IoStatus::failure(std::strerror(error_number));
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

  private:
    int fd_;
};

// Opens `path` without blocking and keeps it only when it is a regular file, so that a FIFO or
// a device put in the file's place can never stall the run.
int open_regular(const std::string& path, int access, int& error_number) {
    ScopedFd fd(::open(path.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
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

class PosixInputFile final : public InputFile {
  public:
    explicit PosixInputFile(int fd) : fd_(fd) {}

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

  private:
    ScopedFd fd_;
};

class PosixUpdateFile final : public UpdateFile {
  public:
    explicit PosixUpdateFile(int fd) : fd_(fd) {}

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
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done,
                                         static_cast<off_t>(offset + done));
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

    IoStatus truncate(std::uint64_t length) override {
        while (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0) {
            if (errno != EINTR) {
                return errno_status(errno);
            }
        }
        return IoStatus::success();
    }

    IoStatus sync() override {
        while (::fsync(fd_.get()) != 0) {
            if (errno != EINTR) {
                return errno_status(errno);
            }
        }
        return IoStatus::success();
    }

  private:
    ScopedFd fd_;
};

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

std::string joined(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/') {
        return dir + name;
    }
    return dir + "/" + name;
}

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Where /proc is missing: argv[0], made absolute, looked up through PATH when it has no slash.
std::string path_from_argv0(const char* argv0) {
    if (argv0 == nullptr || *argv0 == '\0') {
        return {};
    }
    const std::string name(argv0);
    if (name.find('/') != std::string::npos) {
        return name.front() == '/' ? name : joined(current_directory(), name);
    }
    const char* search = std::getenv("PATH");
    std::string_view rest = search != nullptr ? search : "";
    while (true) {
        const std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        if (dir.empty()) {
            dir = current_directory();
        } else if (dir.front() != '/') {
            dir = joined(current_directory(), dir);
        }
        std::string candidate = joined(dir, name);
        if (is_executable_file(candidate)) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return {};
        }
        rest.remove_prefix(colon + 1);
    }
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

class PosixSystem final : public System {
  public:
    PosixSystem(int argc, char** argv) {
        argv0_ = argc > 0 ? argv[0] : nullptr;
        for (int i = 1; i < argc; ++i) {
            if (i > 1) {
                tail_ += ' ';
            }
            tail_ += argv[i];
        }
    }

    std::uint16_t os_version() override { return kReportedVersion; }

    std::string own_path() override {
        std::string path = read_link("/proc/self/exe");
        return path.empty() ? path_from_argv0(argv0_) : path;
    }

    std::string_view path_separators() const override { return "/"; }

    bool file_names_ignore_case() const override { return false; }

    std::string command_tail() override { return tail_; }

    bool is_regular_file(const std::string& path) override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    std::vector<std::string> directory_entries(const std::string& dir) override {
        std::vector<std::string> names;
        DIR* stream = ::opendir(dir.empty() ? "." : dir.c_str());
        if (stream == nullptr) {
            return names;
        }
        while (const dirent* entry = ::readdir(stream)) {
            names.emplace_back(entry->d_name);
        }
        ::closedir(stream);
        return names;
    }

    std::unique_ptr<InputFile> open_for_reading(const std::string& path) override {
        int error_number = 0;
        const int fd = open_regular(path, O_RDONLY, error_number);
        if (fd < 0) {
            return nullptr;
        }
        return std::make_unique<PosixInputFile>(fd);
    }

    OpenedUpdateFile open_for_update(const std::string& path) override {
        int error_number = 0;
        const int fd = open_regular(path, O_RDWR, error_number);
        if (fd < 0) {
            return {nullptr, errno_status(error_number)};
        }
        return {std::make_unique<PosixUpdateFile>(fd), IoStatus::success()};
    }

    void write_stdout(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return;  // the reader has gone; the run goes on regardless
            }
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
    }

    void ring_bell() override {
        const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (tty < 0) {
            return;
        }
        const char bell = '\a';
        [[maybe_unused]] const ssize_t ignored = ::write(tty, &bell, 1);
        ::close(tty);
    }

  private:
    const char* argv0_ = nullptr;
    std::string tail_;
};

}  // namespace

std::unique_ptr<System> make_native_system(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    return std::make_unique<PosixSystem>(argc, argv);
}

}  // namespace pdrchk
