// The progress line of a real run on a pseudo-terminal: however many submissions it passes, it
// is drawn at most ten times a second, and counts submissions, nothing else.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "e2e/scratch.h"
#include "support/description.h"

namespace pdrchk::testing {
namespace {

constexpr int kSubmissions = 3000;
constexpr int kStrays = 500;  // files beside them, each a submission too
constexpr double kMostRedrawsPerSecond = 10;

struct TerminalRun {
    bool made = false;  // a pseudo-terminal could be made
    int status = -1;
    std::string err;  // what the run wrote to its terminal
    double seconds = 0;
};

// Runs pdrlint -r IN in `folder` with standard error on a terminal of its own, in its
// foreground, and standard output on the null device.
TerminalRun run_on_terminal(const fs::path& folder) {
    TerminalRun ran;
    int terminal = -1;
    int device = -1;
    if (::openpty(&terminal, &device, nullptr, nullptr, nullptr) != 0) {
        return ran;
    }
    ran.made = true;
    const std::vector<const char*> command = {PDRLINT_BINARY, "-r", "IN", nullptr};
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::ioctl(device, TIOCSCTTY, 0);
        exec_with_error_on_terminal(device, folder, command);
    }
    ::close(device);
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            ran.err.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the run has closed its side
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ::close(terminal);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// "1,204" from where it starts, and where it ends.
std::uint64_t number_at(const std::string& text, std::size_t& at) {
    std::uint64_t number = 0;
    for (; at < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[at])) != 0 || text[at] == ',');
         ++at) {
        if (text[at] != ',') {
            number = number * 10 + static_cast<std::uint64_t>(text[at] - '0');
        }
    }
    return number;
}

TEST(ProgressLineOnATerminal, ThousandsOfSubmissionsAreAtMostTenRedrawsASecond) {
    char pattern[] = "/tmp/pdrlint-progress-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const std::string description = Description().bytes();
    for (int n = 0; n < kSubmissions; ++n) {
        const fs::path submission = folder / "IN" / ("S" + std::to_string(n));
        fs::create_directories(submission);
        write_file(submission / "README.PDR", description);
        write_file(submission / "TESTPROG.EXE", "");
    }
    for (int n = 0; n < kStrays; ++n) {
        write_file(folder / "IN" / ("stray" + std::to_string(n) + ".txt"), "x");
    }
    const TerminalRun ran = run_on_terminal(folder);
    fs::remove_all(folder);
    if (!ran.made) {
        GTEST_SKIP() << "no pseudo-terminal to run on";
    }
    EXPECT_EQ(ran.status, 1);  // the strays are no archives
    // A redraw is "\r1,204/≥3,500 done, ...": a return and a count; the erasure has no count.
    std::size_t redraws = 0;
    const std::uint64_t submissions = kSubmissions + kStrays;
    for (std::size_t at = ran.err.find('\r'); at != std::string::npos;
         at = ran.err.find('\r', at + 1)) {
        std::size_t figures = at + 1;
        if (figures >= ran.err.size() ||
            std::isdigit(static_cast<unsigned char>(ran.err[figures])) == 0) {
            continue;
        }
        ++redraws;
        const std::uint64_t done = number_at(ran.err, figures);
        ASSERT_EQ(ran.err[figures], '/') << ran.err.substr(at, 80);
        ++figures;
        if (ran.err.compare(figures, 3, "\xE2\x89\xA5") == 0) {
            figures += 3;
        }
        const std::uint64_t found = number_at(ran.err, figures);
        EXPECT_LE(done, found);
        EXPECT_LE(found, submissions) << "only submissions are counted";
    }
    EXPECT_GE(redraws, 1U) << ran.err;
    EXPECT_LE(static_cast<double>(redraws), ran.seconds * kMostRedrawsPerSecond + 1)
        << redraws << " redraws in " << ran.seconds << " s";
}

}  // namespace
}  // namespace pdrchk::testing
