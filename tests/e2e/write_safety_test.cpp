// The real program where other processes, signals and hostile folders meet the stamp: two
// runs at once, a run killed while it copies, a full disk, a forged path, a run in the
// background, a huge folder, a read-only file under root, and no /proc.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "e2e/scratch.h"
#include "stamp/guarded_write.h"
#include "support/description.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

using Lines = std::vector<std::string>;

// The tests build the expected file as `kText`, then `kStamp`, then whatever followed the text, so
// the stamp belongs between the description and its tail.
const std::string kStamp = stamp_block(kValidId);
const std::string kText = Description().bytes();
const Lines kUnchanged{"PDRCHK could not write the stamp into README.PDR, the file is unchanged"};
const std::string kVerifiedLine = "PDRCHK successfuly verified README.PDR\r\n";

// The tail opens with Ctrl-Z, and its lines are numbered so that a lost, repeated or shifted block
// shows up in a comparison. The last line is cut wherever `size` falls, so the length is exact.
std::string tail_of(std::size_t size) {
    std::string tail = "\x1a";
    for (int i = 0; tail.size() < size; ++i) {
        tail += "kept data " + std::to_string(i) + "\r\n";
    }
    tail.resize(size);
    return tail;
}

// The search resumes one byte after the last match, so overlapping matches count too.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The names in `folder` other than README.PDR: stamped copies left behind, if any.
std::vector<std::string> strays(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != "README.PDR") {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

bool is_root() {
    return ::geteuid() == 0;
}

// Runs a shell command in a mount namespace of its own; false when namespaces are refused.
bool in_own_mount_namespace(const std::string& script) {
    // The script stands between single quotes and so must hold none itself. Its mounts disappear
    // with the namespace, which leaves nothing to unmount, and its error output is dropped.
    const std::string command = "unshare --mount bash -c '" + script + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

class WriteSafety : public Scratch {};

TEST_F(WriteSafety, TwoRunsAtOnceStampOnce) {
    struct Case {
        std::string original;
        int pairs;
    };
    // One case ends with the text, the other has 1 MiB (1,048,576 bytes) behind it, which gives
    // the two runs a longer copy in which to collide.
    for (const Case& c : {Case{kText, 100}, Case{kText + tail_of(1 << 20), 100}}) {
        for (int pair = 0; pair < c.pairs; ++pair) {
            write_file(description(), c.original);
            const Child first = start({program_, {}, work_});
            // The second run starts before the first is waited for, so that the two can overlap.
            const Child second = start({program_, {}, work_});
            const Ran a = finish(first);
            const Ran b = finish(second);
            const std::string file = read_file(description());
            // A count of 2 would mean that both runs took the file for unstamped; 0 would mean
            // that one undid the other's work.
            ASSERT_EQ(count_of(file, kStamp), 1U) << "pair " << pair << ":\n" << a.out << b.out;
            ASSERT_EQ(file, kText + kStamp + c.original.substr(kText.size())) << "pair " << pair;
            const bool a_stamped = a.out.find(kVerifiedLine) != std::string::npos;
            const bool b_stamped = b.out.find(kVerifiedLine) != std::string::npos;
            ASSERT_NE(a_stamped, b_stamped) << a.out << b.out;
            // Exactly one run stamped, so this picks the other one, whose whole output must be the
            // refusal of a file that already has its stamp.
            EXPECT_EQ((a_stamped ? b : a).out,
                      screen({"PDR file previously verified, use 'V' option"}));
            ASSERT_EQ(strays(work_), std::vector<std::string>{});
        }
    }
}

TEST_F(WriteSafety, RunKilledWhileItCopiesLeavesEitherFileWhole) {
    // 50 MiB makes the copy long enough to be interrupted, yet stays under the 64 MiB limit that
    // the sparse file below runs into.
    const std::string original = kText + tail_of(std::size_t{50} << 20);
    const std::string stamped = kText + kStamp + original.substr(kText.size());
    // A fixed seed gives the same delays on the next run of the test, so a failing round can be
    // repeated.
    std::mt19937 random(20261222);
    for (const int signal_number : {SIGKILL, SIGTERM, SIGINT}) {
        for (int round = 0; round < 4; ++round) {
            write_file(description(), original);
            const Child child = start({program_, {}, work_});
            // A delay of 0 to 400 ms lets the signal land before, during or after the copy, which
            // is why both the original and the stamped file are accepted.
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<>(0, 400)(random)));
            ::kill(child.pid, signal_number);
            const Ran ran = finish(child);
            const std::string file = read_file(description());
            // Compared by hand because `ASSERT_EQ` would print two files of 50 MiB on failure.
            ASSERT_TRUE(file == original || file == stamped)
                << "signal " << signal_number << ", round " << round << ", " << file.size()
                << " bytes";
            // SIGKILL cannot be caught or blocked, so a run ended by it may leave its partial copy
            // behind.
            if (signal_number != SIGKILL) {
                // Held back until the copy is renamed or removed: nothing is left behind.
                EXPECT_EQ(strays(work_), std::vector<std::string>{});
            }
            // Cleared so that the next round sees no copy but its own.
            for (const std::string& name : strays(work_)) {
                fs::remove(work_ / name);
            }
            (void)ran;
        }
    }
}

TEST_F(WriteSafety, SparseGigabyteBehindACtrlZIsRefusedWithoutCost) {
    write_file(description(), kText + "\x1a");
    // Growing the file adds a hole that reads as zeros and takes almost no disk space. The 1 GiB
    // is counted from the end of the text, so it includes the Ctrl-Z.
    fs::resize_file(description(), kText.size() + (std::uintmax_t{1} << 30U));
    // Taken after the resize, which itself changes the time.
    const auto before = fs::last_write_time(description());
    const Ran ran = run();
    EXPECT_EQ(ran.out, screen(kLoopEnds + kUnchanged +
                              Lines{"more than 64 MiB stand behind its early Ctrl-Z"}));
    EXPECT_EQ(fs::last_write_time(description()), before);
    EXPECT_EQ(strays(work_), std::vector<std::string>{});
}

TEST_F(WriteSafety, FullDiskLeavesTheFileAsItWas) {
    if (!is_root()) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    // A 1 MiB file system holding a file with a 10 MiB hole behind an early Ctrl-Z.
    const fs::path disk = root_ / "disk";
    fs::create_directory(disk);
    // The literal is split because a hex escape takes in every hex digit that follows: joined, it
    // would read as `\x1ada` and then `ta`.
    write_file(root_ / "original", kText +
                                       "\x1a"
                                       "data");
    fs::resize_file(root_ / "original", kText.size() + (std::uintmax_t{10} << 20U));
    // `cp --sparse=always` keeps the hole, so a 10 MiB file fits on the 1 MiB disk. The output and
    // the name list go to `root_`, because the small disk fills up and is gone once the namespace
    // ends. The steps are joined by `&&`, so `cmp` is reached only if the program exits with 0
    // after its failed write.
    const std::string script =
        "mount -t tmpfs -o size=1m none " + disk.string() + " && cp --sparse=always " +
        (root_ / "original").string() + " " + disk.string() + "/README.PDR && cd " + disk.string() +
        " && " + program_.string() + " > " + (root_ / "out").string() + " && cmp " +
        (root_ / "original").string() + " README.PDR && ls -A > " + (root_ / "names").string();
    if (!in_own_mount_namespace(script)) {
        GTEST_SKIP() << "no mount namespace here";
    }
    EXPECT_EQ(read_file(root_ / "out"),
              screen(kLoopEnds + kUnchanged + Lines{"No space left on device"}));
    // `ls -A` lists dot files as well, so a hidden leftover copy would show here.
    EXPECT_EQ(read_file(root_ / "names"), "README.PDR\n");
}

TEST_F(WriteSafety, PathWithControlBytesCannotForgeALine) {
    // The folder name holds a line break, the text of a success line and the escape sequence that
    // clears a screen.
    const fs::path folder = root_ / "x\r\nPDRCHK successfuly verified README.PDR\x1b[2J";
    fs::create_directory(folder);
    fs::copy_file(program_, folder / "pdrchk.exe");
    write_file(folder / "README.PDR", passing_description(306));
    const Ran ran = launch({folder / "pdrchk.exe", {}, work_});
    EXPECT_EQ(ran.out.find(kVerifiedLine), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find('\x1b'), std::string::npos);
    // CR, LF and ESC must appear as visible escapes, which keeps the whole path on one line.
    EXPECT_NE(ran.out.find("x\\r\\nPDRCHK successfuly verified README.PDR\\x1B[2J/README.PDR"),
              std::string::npos)
        << ran.out;
}

// A failing run started in the background of a terminal that stops background writers.
TEST_F(WriteSafety, BackgroundRunOnATerminalEndsWithItsBanner) {
    write_file(description(), Description().set(2, {":VERSION:"}).bytes());
    const fs::path out = root_ / "out.txt";
    // Processes nest here: the test forks a session holder, which forks the terminal's leader,
    // which forks the background run. Exit codes pass back up the chain, and the children leave by
    // `_exit` so that they don't run the test program's own exit handlers.
    const pid_t session = ::fork();
    if (session == 0) {
        int terminal = -1;
        const pid_t leader = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        if (leader < 0) {
            ::_exit(2);
        }
        if (leader > 0) {
            // Keeps the terminal open until the session it leads is over.
            int status = 0;
            ::waitpid(leader, &status, 0);
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 5);
        }
        // forkpty's child: the session leader of a new terminal, in its foreground group.
        termios modes{};
        ::tcgetattr(STDIN_FILENO, &modes);
        // With TOSTOP set, a background group that writes to the terminal gets SIGTTOU, which
        // stops it by default.
        modes.c_lflag |= TOSTOP;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        const pid_t background = ::fork();
        if (background == 0) {
            ::setpgid(0, 0);  // a group of its own, not the terminal's foreground one
            // Stdout goes to a file the test can read, while stdin and stderr stay on the
            // terminal.
            const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(file, STDOUT_FILENO);
            // The alarm set next survives `execl`, so a run that hangs without being stopped is
            // ended by SIGALRM and reported as 4.
            if (::chdir(work_.c_str()) != 0) {
                ::_exit(126);
            }
            ::alarm(kRunTimeLimitSeconds);
            ::execl(program_.c_str(), program_.c_str(), nullptr);
            ::_exit(127);
        }
        // WUNTRACED makes `waitpid` return for a stopped child too; without it this wait would not
        // notice the stop.
        int status = 0;
        ::waitpid(background, &status, WUNTRACED);
        if (WIFSTOPPED(status)) {
            ::kill(background, SIGKILL);
            ::_exit(3);  // stopped by the terminal: it would have hung
        }
        ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 4);
    }
    int status = 0;
    ::waitpid(session, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: stopped by the terminal; 2, 4, 5: did not run";
    EXPECT_EQ(read_file(out), screen(kLoopEnds + Lines{"Version Number required on line 3"}));
}

TEST_F(WriteSafety, HugeFolderCostsNoMoreMemoryThanASmallOne) {
    write_file(bin_ / "README.PDR", kText);  // found beside the program, after the folder
    const fs::path small = root_ / "small";
    const fs::path huge = root_ / "huge";
    fs::create_directory(small);
    fs::create_directory(huge);
    // The files are empty, so what grows is the number of names a folder scan has to pass.
    for (int i = 0; i < 300'000; ++i) {
        const std::string name = (huge / ("name-of-some-length-" + std::to_string(i))).string();
        ::close(::open(name.c_str(), O_WRONLY | O_CREAT, 0644));
    }
    const Ran in_small = launch({program_, {"V"}, small});
    const Ran in_huge = launch({program_, {"V"}, huge});
    EXPECT_EQ(in_huge.out, in_small.out);
    // Allows at most one and a half times the small folder's peak, without rounding: 6,000 KiB
    // there permits 9,000 here.
    EXPECT_LE(in_huge.peak_rss_kib * 2, in_small.peak_rss_kib * 3)
        << in_huge.peak_rss_kib << " KiB against " << in_small.peak_rss_kib << " KiB";
}

TEST_F(WriteSafety, ReadOnlyFileIsNotWrittenByRoot) {
    // Root can open a 0444 file for writing, so the refusal has to come from the program's own
    // look at the mode.
    if (!is_root()) {
        GTEST_SKIP() << "only root can write a file of mode 0444";
    }
    for (const std::string& original : {kText, kText + tail_of(1000)}) {
        write_file(description(), original);
        fs::permissions(description(),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        EXPECT_EQ(run().out, screen(kLoopEnds + kUnchanged + Lines{"the file is read-only"}));
        EXPECT_EQ(read_file(description()), original);
        fs::remove(description());
    }
}

TEST_F(WriteSafety, LinkStaysALinkAndTheFileItPointsToIsStamped) {
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directory(elsewhere);
    const std::string original = kText + tail_of(5000);
    write_file(elsewhere / "README.PDR", original);
    // Mode 0640 differs from the common default of 0644, so a replacement that didn't take over
    // the mode would be noticed.
    fs::permissions(elsewhere / "README.PDR",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(elsewhere / "README.PDR", description());
    EXPECT_EQ(run().out, screen(kLoopEnds + verified(kValidId)));
    // Renaming a copy over the link's own path would have turned the link into a regular file.
    EXPECT_TRUE(fs::is_symlink(description()));
    EXPECT_EQ(read_file(elsewhere / "README.PDR"), kText + kStamp + original.substr(kText.size()));
    EXPECT_EQ(fs::status(elsewhere / "README.PDR").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Checked in the target's folder, where the file was really changed.
    EXPECT_EQ(strays(elsewhere), std::vector<std::string>{});
}

TEST_F(WriteSafety, OwnPathIsTheRealOneWithoutProc) {
    if (!is_root()) {
        GTEST_SKIP() << "an empty /proc needs a mount namespace, which needs root";
    }
    write_file(bin_ / "README.PDR", kText);
    const fs::path link = root_ / "PDRCHK.EXE";
    fs::create_symlink(program_, link);
    const fs::path other = bin_ / "other";
    // A copy under a wrong name, later started with an `argv[0]` that claims the right one.
    fs::copy_file(program_, other);
    const std::string out = (root_ / "out").string();
    // An empty tmpfs over `/proc` hides `/proc/self/exe`. The first run goes through the link, the
    // second through `exec -a` with a false name, and both outputs end up in one file.
    const std::string script = "mount -t tmpfs none /proc && cd " + work_.string() + " && " +
                               link.string() + " V > " + out + " && (exec -a " +
                               "/elsewhere/PDRCHK.EXE " + other.string() + " V) >> " + out;
    if (!in_own_mount_namespace(script)) {
        GTEST_SKIP() << "no mount namespace here";
    }
    // The first run must follow the link to `bin_` and find the unstamped description there. The
    // second must be judged by its real file name, `other`, not by the name it was given.
    EXPECT_EQ(read_file(out), screen({"PDRCHK verification of README.PDR failed"}) +
                                  screen({"PDRCHK must have the file name PDRCHK.EXE"}));
}

}  // namespace
}  // namespace pdrchk::testing
