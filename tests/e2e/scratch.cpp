/*
 * Starts a program in a forked child, collects its output and exit state, and gives each test a
 * temporary folder to run it in. `start` hands back a process id and the read end of a pipe, which
 * `finish` drains before it reaps the child. The child sets up its streams, limits, user and
 * folder in that order, then replaces itself with the program. Its exit status is 126 when one of
 * the checked setup steps fails and 127 when the program can't be executed.
 */
#include "e2e/scratch.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace pdrchk::testing {

// A file that can't be opened reads as an empty string, just like an empty file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before a program is started on the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> sorted_report_rows(const fs::path& path) {
    std::string report = read_file(path);
    EXPECT_TRUE(report.starts_with(kCsvHeader)) << report;
    report.erase(0, kCsvHeader.size());
    std::vector<std::string> found;
    // Only text ended by CRLF counts as a row: "b\r\na\r\n" gives "b" at 0 and "a" at 3, then the
    // search from 6 finds nothing.
    for (std::size_t at = 0, end; (end = report.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
        found.push_back(report.substr(at, end - at));
    }
    std::sort(found.begin(), found.end());
    return found;
}

namespace {

// In the child: becomes `uid` with that user's own group, or ends.
void become_user(uid_t uid) {
    const passwd* user = ::getpwuid(uid);
    const gid_t gid = user != nullptr ? user->pw_gid : static_cast<gid_t>(uid);
    // The user id goes last, because changing groups needs the privileges that `setuid` gives up.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
        ::_exit(126);
    }
}

}  // namespace

Child start(const Launch& how) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();  // no controlling terminal: the bell stays silent
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        // Opened before the change of user and folder, so the caller's rights apply and a relative
        // path starts from the caller's folder.
        if (!how.error_file.empty()) {
            const int err = ::open(how.error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (err < 0) {
                ::_exit(126);
            }
            ::dup2(err, STDERR_FILENO);
            ::close(err);
        }
        if (how.file_size_limit) {
            const rlimit limit{*how.file_size_limit, *how.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (how.as_user) {
            become_user(*how.as_user);
        }
        if (::chdir(how.folder.c_str()) != 0) {
            ::_exit(126);
        }
        ::alarm(kRunTimeLimitSeconds);
        // `argv` holds bare pointers into this string and `how.arguments`, so both must live until
        // `execv`.
        const std::string argv0 = how.argv0.empty() ? how.executable.string() : how.argv0;
        std::vector<char*> argv{const_cast<char*>(argv0.c_str())};
        for (const std::string& argument : how.arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(how.executable.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    // With no read end left open, the program's writes to standard output fail with SIGPIPE or
    // EPIPE.
    if (how.reader_goes_away) {
        ::close(pipe_ends[0]);
        return {child, -1, true};
    }
    return {child, pipe_ends[0], false};
}

Ran finish(Child child) {
    Ran ran;
    if (child.out_fd >= 0) {
        char buffer[4096];
        ssize_t got = 0;
        // Reading to the end comes before waiting, since a child blocked on a full pipe would
        // never exit.
        while ((got = ::read(child.out_fd, buffer, sizeof buffer)) > 0) {
            ran.out.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(child.out_fd);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child.pid, &status, 0, &usage);
    ran.peak_rss_kib = usage.ru_maxrss;
    // A run killed by its alarm keeps `exit_status` at -1 and has `signal` set to SIGALRM.
    if (WIFEXITED(status)) {
        ran.exit_status = WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        ran.signal = WTERMSIG(status);
    }
    return ran;
}

void exec_with_error_on_terminal(int device, const fs::path& folder,
                                 const std::vector<const char*>& command) {
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(nothing, STDOUT_FILENO);
    ::dup2(device, STDERR_FILENO);
    ::alarm(kRunTimeLimitSeconds);
    if (::chdir(folder.c_str()) == 0) {
        ::execv(command[0], const_cast<char* const*>(command.data()));
    }
    ::_exit(127);
}

std::optional<uid_t> unprivileged_user() {
    // Without root, the current user already serves; an empty result means root found no user
    // "nobody".
    if (::geteuid() != 0) {
        return ::geteuid();
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        return std::nullopt;
    }
    return nobody->pw_uid;
}

void Scratch::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "pdrchk-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // `mkdtemp` makes the folder for its owner alone, so it is opened for runs under another user.
    fs::permissions(root_, fs::perms::all);
    bin_ = root_ / "bin";
    work_ = root_ / "work";
    fs::create_directories(bin_);
    fs::create_directories(work_);
    fs::permissions(bin_, fs::perms::all);
    fs::permissions(work_, fs::perms::all);
    program_ = bin_ / "pdrchk.exe";
    fs::copy_file(PDRCHK_BINARY, program_);
}

void Scratch::TearDown() {
    std::error_code ignored;
    // Restores access a test may have taken away, so that removal can work; errors are dropped
    // rather than thrown.
    fs::permissions(root_, fs::perms::all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

}  // namespace pdrchk::testing
