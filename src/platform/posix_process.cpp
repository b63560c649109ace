// External programs on POSIX systems: started with vfork (a fork would copy the page tables of
// pdrlint's threaded process for every child, and the workers would queue on them), limited
// and executed without a shell; their output read through pipes with poll until they end, flood or
// run out of time, and then their whole process group ended.
#include "platform/posix_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/system.h"
#include "platform/tool_search.h"

namespace pdrchk {
namespace {

// A root run hands the child the handed file's owner, or this user when root owns the file.
constexpr uid_t kNobody = 65534;
constexpr rlim_t kMostOpenFiles = 64;
constexpr int kExecFailedStatus = 127;
constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::chrono::milliseconds kReapStep{1};
// The child's whole environment: names come out in UTF-8, and few malloc arenas keep a
// threaded extractor inside its address-space limit.
constexpr std::array<const char*, 3> kChildEnvironment{"LC_ALL=C.UTF-8", "MALLOC_ARENA_MAX=2",
                                                       nullptr};

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

struct Pipe {
    Fd read;
    Fd write;
};

bool make_pipe(Pipe& made) {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return false;
    }
    made.read.reset(ends[0]);
    made.write.reset(ends[1]);
    return true;
}

std::string signal_name(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                   : "signal " + std::to_string(signal);
}

struct Credentials {
    bool change = false;
    uid_t uid = kNobody;
    gid_t gid = kNobody;
    bool can_read = true;  // the handed file's mode lets that user read it
};

// Root never passes itself on: the child runs as the owner of the file it reads, or as nobody
// when root owns it.
Credentials child_credentials(int handed) {
    Credentials credentials;
    if (::geteuid() != 0) {
        return credentials;
    }
    credentials.change = true;
    struct stat facts {};
    if (handed < 0 || ::fstat(handed, &facts) != 0) {
        return credentials;
    }
    if (facts.st_uid != 0) {
        credentials.uid = facts.st_uid;
        credentials.gid = facts.st_gid;
        credentials.can_read = (facts.st_mode & S_IRUSR) != 0;
    } else {
        credentials.can_read = (facts.st_mode & S_IROTH) != 0;
    }
    return credentials;
}

// A copy of the handed file that the child's user may read, for a file whose mode forbids it
// that user: unnamed (O_TMPFILE), so it is never reached by a path and goes with its last
// descriptor. The child reopens its descriptor, and a reopening checks the mode.
int readable_copy(int handed, const Credentials& credentials) {
    const int copy = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR);
    if (copy < 0) {
        return -1;
    }
    std::array<char, kReadBlock> block{};
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(handed, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || ::write(copy, block.data(), static_cast<std::size_t>(got)) != got) {
            if (got == 0) {
                break;
            }
            ::close(copy);
            return -1;
        }
        at += got;
    }
    if (::fchown(copy, credentials.uid, credentials.gid) != 0) {
        ::close(copy);
        return -1;
    }
    return copy;
}

// Everything the child does between vfork and exec, prepared before: the child shares the
// parent's memory until the exec, so it makes only system calls, and the credentials it
// changes by the bare calls (the C library's setuid would ask the parent's threads to follow).
struct ChildSetup {
    std::vector<char*> argv;
    int null_input = -1;
    int output = -1;
    int errors = -1;
    int handed = -1;
    int exec_report = -1;
    Credentials credentials;
    rlim_t memory = RLIM_INFINITY;
    rlim_t cpu_seconds = RLIM_INFINITY;
};

void set_limit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
}

[[noreturn]] void fail_in_child(int report) {
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(report, &error, sizeof error);
    ::_exit(kExecFailedStatus);
}

[[noreturn]] void become_child(const ChildSetup& setup) {
    ::setpgid(0, 0);
    // Every signal was blocked before the vfork, so no handler of pdrlint's runs here; all
    // go back to their defaults (an ignored signal stays ignored through exec) before they
    // are let through.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &default_action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(setup.null_input, STDIN_FILENO) < 0 || ::dup2(setup.output, STDOUT_FILENO) < 0 ||
        ::dup2(setup.errors, STDERR_FILENO) < 0) {
        fail_in_child(setup.exec_report);
    }
    // dup2 onto itself would keep the close-on-exec flag.
    const bool handed_in_place =
        setup.handed == kHandedDescriptor && ::fcntl(kHandedDescriptor, F_SETFD, 0) == 0;
    if (setup.handed >= 0 && !handed_in_place && ::dup2(setup.handed, kHandedDescriptor) < 0) {
        fail_in_child(setup.exec_report);
    }
    // The exec report's pipe closes itself at the exec; everything else goes now.
    for (int fd = kHandedDescriptor + (setup.handed >= 0 ? 1 : 0); fd < setup.exec_report; ++fd) {
        ::close(fd);
    }
    ::close_range(static_cast<unsigned>(setup.exec_report) + 1, ~0U, 0);
    set_limit(RLIMIT_AS, setup.memory);
    set_limit(RLIMIT_CPU, setup.cpu_seconds);
    set_limit(RLIMIT_FSIZE, 0);  // it writes no file, only its output
    set_limit(RLIMIT_CORE, 0);
    set_limit(RLIMIT_NOFILE, kMostOpenFiles);
    if (::chdir("/") != 0) {
        fail_in_child(setup.exec_report);
    }
    if (setup.credentials.change && (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
                                     ::syscall(SYS_setgid, setup.credentials.gid) != 0 ||
                                     ::syscall(SYS_setuid, setup.credentials.uid) != 0)) {
        fail_in_child(setup.exec_report);
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        fail_in_child(setup.exec_report);
    }
    ::execve(setup.argv[0], setup.argv.data(), const_cast<char* const*>(kChildEnvironment.data()));
    fail_in_child(setup.exec_report);
}

// The child, started with every signal blocked in this thread until it has gone its own way.
pid_t start_child(const ChildSetup& setup) {
    sigset_t all;
    sigfillset(&all);
    sigset_t before;
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::vfork();
    if (pid == 0) {
        become_child(setup);
    }
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return pid;
}

// The exec report's descriptor must lie above every descriptor the child keeps.
int above_kept_descriptors(int fd) {
    if (fd > kHandedDescriptor) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kHandedDescriptor + 1);
    ::close(fd);
    return moved;
}

void sleep_for(std::chrono::milliseconds time) {
    const timespec pause{
        0, static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count())};
    ::nanosleep(&pause, nullptr);
}

std::chrono::steady_clock::time_point deadline_after(std::chrono::milliseconds limit) {
    return std::chrono::steady_clock::now() + limit;
}

int milliseconds_left(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads the child's output and errors until both close, the output outgrows its cap or the
// deadline passes.
void read_until_closed(ChildOutcome& outcome, const ChildRequest& request, Fd& output, Fd& errors,
                       std::chrono::steady_clock::time_point deadline) {
    std::array<char, kReadBlock> block{};
    while (output.get() >= 0 || errors.get() >= 0) {
        std::array<pollfd, 2> watched{pollfd{output.get(), POLLIN, 0},
                                      pollfd{errors.get(), POLLIN, 0}};
        const int wait = milliseconds_left(deadline);
        if (wait == 0) {
            outcome.timed_out = true;
            return;
        }
        if (::poll(watched.data(), watched.size(), wait) < 0 && errno != EINTR) {
            return;
        }
        for (std::size_t n = 0; n < watched.size(); ++n) {
            if (watched[n].fd < 0 || watched[n].revents == 0) {
                continue;
            }
            Fd& from = n == 0 ? output : errors;
            const ssize_t got = ::read(from.get(), block.data(), block.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                from.reset();
                continue;
            }
            std::string& kept = n == 0 ? outcome.output : outcome.errors;
            const std::size_t most = n == 0 ? request.most_output : request.most_errors;
            const std::size_t room = most - std::min(most, kept.size());
            kept.append(block.data(), std::min(static_cast<std::size_t>(got), room));
            if (n == 0 && static_cast<std::size_t>(got) > room) {
                outcome.flooded = true;
                return;
            }
        }
    }
}

// Waits until the child `pid` has ended or the deadline passes: on its pidfd where the kernel
// has them, else a step at a time.
void wait_for_exit(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    const Fd process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (process.get() < 0) {
        sleep_for(kReapStep);
        return;
    }
    pollfd watched{process.get(), POLLIN, 0};
    ::poll(&watched, 1, milliseconds_left(deadline));
}

// Waits for the child, ending its process group when it is still running at the deadline.
void reap(ChildOutcome& outcome, pid_t pid, bool end_now,
          std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    for (;;) {
        if (end_now || milliseconds_left(deadline) == 0) {
            outcome.timed_out = outcome.timed_out || !end_now;
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            return;
        }
        wait_for_exit(pid, deadline);
    }
    ::kill(-pid, SIGKILL);  // whatever it left behind in its group
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = signal_name(WTERMSIG(status));
    }
}

ChildOutcome not_started(int error) {
    ChildOutcome outcome;
    outcome.start_failure = std::strerror(error);
    return outcome;
}

}  // namespace

ChildOutcome run_posix_child(const ChildRequest& request) {
    const int handed = request.handed != nullptr ? request.handed->descriptor() : -1;
    if (request.handed != nullptr && handed < 0) {
        return not_started(EBADF);
    }
    Pipe output;
    Pipe errors;
    Pipe exec_report;
    const Fd null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!make_pipe(output) || !make_pipe(errors) || !make_pipe(exec_report) ||
        null_input.get() < 0) {
        return not_started(errno);
    }
    exec_report.write.reset(above_kept_descriptors(exec_report.write.release()));
    ChildSetup setup;
    setup.argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const std::string& argument : request.arguments) {
        setup.argv.push_back(const_cast<char*>(argument.c_str()));
    }
    setup.argv.push_back(nullptr);
    setup.null_input = null_input.get();
    setup.output = output.write.get();
    setup.errors = errors.write.get();
    setup.credentials = child_credentials(handed);
    Fd copy;
    if (handed >= 0 && !setup.credentials.can_read) {
        copy.reset(readable_copy(handed, setup.credentials));
        if (copy.get() < 0) {
            return not_started(errno);
        }
    }
    setup.handed = copy.get() >= 0 ? copy.get() : handed;
    setup.exec_report = exec_report.write.get();
    if (request.memory_bytes > 0) {
        setup.memory = static_cast<rlim_t>(request.memory_bytes);
    }
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(request.time_limit).count();
    setup.cpu_seconds = static_cast<rlim_t>(std::max<long long>(1, seconds));
    if (setup.exec_report < 0) {
        return not_started(EMFILE);
    }
    const auto deadline = deadline_after(request.time_limit);
    const pid_t pid = start_child(setup);
    if (pid < 0) {
        return not_started(errno);
    }
    output.write.reset();
    errors.write.reset();
    exec_report.write.reset();
    int exec_error = 0;
    if (::read(exec_report.read.get(), &exec_error, sizeof exec_error) ==
        static_cast<ssize_t>(sizeof exec_error)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return not_started(exec_error);
    }
    ChildOutcome outcome;
    outcome.started = true;
    read_until_closed(outcome, request, output.read, errors.read, deadline);
    reap(outcome, pid, outcome.flooded || outcome.timed_out, deadline);
    return outcome;
}

std::string find_posix_program(const std::string& name, const std::string& own_folder) {
    const char* path = std::getenv("PATH");
    const ToolSearch search{path != nullptr ? path : "", ':', "/", own_folder};
    return find_tool(name, search, [](const std::string& candidate) {
        struct stat info {};
        return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               ::access(candidate.c_str(), X_OK) == 0;
    });
}

}  // namespace pdrchk
