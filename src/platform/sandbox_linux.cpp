// The archive reader's sandbox on Linux: no_new_privs, resource limits, and a seccomp filter
// made with libseccomp that kills the process at any call it does not allow.
#include <fcntl.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/helper_side.h"

namespace pdrchk {
namespace {

// Descriptors the reader may have: the standard three, the socket and the archive handed over.
constexpr rlim_t kMostDescriptors = 8;

struct FilterFreer {
    void operator()(void* filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, FilterFreer>;

IoStatus failure(const char* what, int error) {
    return IoStatus::failure(std::string(what) + ": " + std::strerror(error));
}

bool set_limit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    return ::setrlimit(resource, &limit) == 0;
}

// What reading an archive needs: the descriptors it holds and is handed, memory, the clock,
// and what glibc does to end a process (abort's signal to itself, its message on standard
// error, which is the null device).
constexpr int kAllowed[] = {
    SCMP_SYS(read),
    SCMP_SYS(pread64),
    SCMP_SYS(readv),
    SCMP_SYS(lseek),
    SCMP_SYS(fstat),
    SCMP_SYS(close),
    SCMP_SYS(recvmsg),
    SCMP_SYS(sendmsg),
    SCMP_SYS(sendto),
    SCMP_SYS(recvfrom),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(brk),
    SCMP_SYS(madvise),
    SCMP_SYS(mprotect),
    SCMP_SYS(futex),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(getrandom),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(tgkill),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(restart_syscall),
    SCMP_SYS(setitimer),
};

#if PDRCHK_SANITIZED
// A sanitizer's shadow memory takes terabytes of address space before main: in such a build
// the limit is counted on top of what is mapped at the start.
rlim_t address_space_in_use() {
    const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    std::array<char, 64> text{};
    const ssize_t got = statm < 0 ? -1 : ::read(statm, text.data(), text.size() - 1);
    if (statm >= 0) {
        ::close(statm);
    }
    const auto pages = got > 0 ? std::strtoull(text.data(), nullptr, 10) : 0ULL;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}
#else
rlim_t address_space_in_use() {
    return 0;
}
#endif

#if PDRCHK_SANITIZED
// What a sanitizer's runtime does besides: it probes memory through a pipe, writes its reports
// and yields in its locks.
constexpr int kAllowedToTheSanitizer[] = {
    SCMP_SYS(pipe2),           SCMP_SYS(write),     SCMP_SYS(writev),    SCMP_SYS(sched_yield),
    SCMP_SYS(sigaltstack),     SCMP_SYS(prlimit64), SCMP_SYS(getrlimit), SCMP_SYS(nanosleep),
    SCMP_SYS(clock_nanosleep), SCMP_SYS(getrusage), SCMP_SYS(readlink),  SCMP_SYS(munlock),
    SCMP_SYS(ioctl),
};
#else
constexpr std::array<int, 0> kAllowedToTheSanitizer{};
#endif

IoStatus install_filter() {
    const Filter filter(seccomp_init(SCMP_ACT_KILL_PROCESS));
    if (!filter) {
        return IoStatus::failure("seccomp_init failed");
    }
    for (const int call : kAllowedToTheSanitizer) {
        if (const int error = seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call, 0); error != 0) {
            return failure("seccomp_rule_add", -error);
        }
    }
    for (const int call : kAllowed) {
        if (const int error = seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call, 0); error != 0) {
            return failure("seccomp_rule_add", -error);
        }
    }
    // Opening a file by name is refused, not punished: a library that looks for an optional
    // file of its own (a character set's tables) goes on without it.
    for (const int call : {SCMP_SYS(open), SCMP_SYS(openat)}) {
        if (const int error = seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EACCES), call, 0);
            error != 0) {
            return failure("seccomp_rule_add", -error);
        }
    }
    // fstat on a descriptor is newfstatat with an empty path.
    const scmp_arg_cmp empty_path{3, SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH};
    if (const int error = seccomp_rule_add_array(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(newfstatat),
                                                 1, &empty_path);
        error != 0) {
        return failure("seccomp_rule_add", -error);
    }
    // Writing only to standard error (the null device): glibc's last words before an abort.
    const scmp_arg_cmp to_standard_error{0, SCMP_CMP_EQ, STDERR_FILENO, 0};
    for (const int call : {SCMP_SYS(write), SCMP_SYS(writev)}) {
        if (const int error =
                seccomp_rule_add_array(filter.get(), SCMP_ACT_ALLOW, call, 1, &to_standard_error);
            error != 0) {
            return failure("seccomp_rule_add", -error);
        }
    }
    if (const int error = seccomp_load(filter.get()); error != 0) {
        return failure("seccomp_load", -error);
    }
    return IoStatus::success();
}

}  // namespace

IoStatus enter_sandbox(const SandboxLimits& limits) {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return failure("no_new_privs", errno);
    }
    const std::pair<int, rlim_t> wanted[] = {
        {RLIMIT_AS, static_cast<rlim_t>(limits.address_space_bytes + address_space_in_use())},
        {RLIMIT_CPU, static_cast<rlim_t>(limits.cpu_seconds)},
        {RLIMIT_NOFILE, kMostDescriptors},
        {RLIMIT_FSIZE, 0},
        {RLIMIT_NPROC, 0},
        {RLIMIT_CORE, 0},
        {RLIMIT_MEMLOCK, 0},
    };
    for (const auto& [resource, value] : wanted) {
        if (!set_limit(resource, value)) {
            return failure("setrlimit", errno);
        }
    }
    return install_filter();
}

}  // namespace pdrchk
