// Runs over an intake that the system makes hard: files another process keeps locked,
// standard output or standard error that cannot be written, standard input among the PATHs.
#include "intake/intake_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "intake/progress_line.h"
#include "pdrlint/program.h"
#include "support/description.h"
#include "support/fake_system.h"

namespace pdrchk::testing {
namespace {

constexpr std::chrono::milliseconds kMostLockWait{200};

int run(FakeSystem& system, std::vector<std::string> args) {
    system.out.clear();
    system.err.clear();
    system.args = std::move(args);
    return lint::run_pdrlint(system);
}

void passing_folder(FakeSystem& system, const std::string& folder) {
    system.directories.insert(folder);
    system.files[folder + "\\README.PDR"] = Description().bytes();
    system.files[folder + "\\TESTPROG.EXE"] = "";
}

void three_submissions(FakeSystem& system) {
    system.directories.insert("IN");
    for (const char* folder : {"IN\\A", "IN\\B", "IN\\C"}) {
        passing_folder(system, folder);
    }
}

TEST(IntakeLocks, ALockHeldThroughoutCostsTwoShortWaitsAndARowThatSaysSo) {
    FakeSystem system;
    three_submissions(system);
    system.lock_held_elsewhere = true;
    EXPECT_EQ(run(system, {"-r", "IN", "--report=R.CSV", "--sort"}), 1);
    ASSERT_EQ(system.lock_waits.size(), 6U);  // each file once, then once more at the end
    for (const std::chrono::milliseconds wait : system.lock_waits) {
        EXPECT_LE(wait, kMostLockWait);
    }
    EXPECT_EQ(system.err,
              "pdrlint: IN\\A\\README.PDR: locked by another process\n"
              "pdrlint: IN\\B\\README.PDR: locked by another process\n"
              "pdrlint: IN\\C\\README.PDR: locked by another process\n");
    EXPECT_NE(system.files["R.CSV"].find(
                  "IN\\B\\README.PDR,unreadable,,0,0,,,locked by another process,IN\\B\r\n"),
              std::string::npos)
        << system.files["R.CSV"];
    EXPECT_NE(system.out.find("3 descriptions in 3 folders: 0 pass, 0 stamped, 0 fail, 3 "
                              "unreadable"),
              std::string::npos)
        << system.out;
}

TEST(IntakeLocks, AFileLockedAtFirstIsCheckedAtTheEnd) {
    for (const char* jobs : {"1", "4"}) {
        FakeSystem system;
        three_submissions(system);
        system.locks_refused = 1;  // the first file's first try
        EXPECT_EQ(run(system, {"-r", "IN", "--sort", "-j", jobs}), 0) << system.err;
        EXPECT_EQ(system.lock_waits.size(), 4U);
        EXPECT_EQ(system.err, "");
        EXPECT_NE(system.out.find("3 descriptions in 3 folders: 3 pass"), std::string::npos)
            << system.out;
    }
}

TEST(IntakeStandardInput, IsReadOnTheProgramsThreadBeforeTheWorkers) {
    FakeSystem system;
    passing_folder(system, "A");
    system.in = Description().bytes();
    system.processors = 4;
    EXPECT_EQ(run(system, {"A", "-", "A"}), 0) << system.err;
    ASSERT_TRUE(system.stdin_reader.has_value());
    EXPECT_EQ(*system.stdin_reader, std::this_thread::get_id());
}

TEST(IntakeStreams, AFailedStandardOutputIsSaidAndExitsTwo) {
    const std::vector<std::vector<std::string>> runs = {
        {"A"},
        {"A", "--format=json"},
        {"A", "--format=sarif"},
        {"-r", "A", "A"},
        {"--explain", "PDR101"},
        {"--version"},
        {"--help"},
    };
    for (const std::vector<std::string>& args : runs) {
        FakeSystem system;
        passing_folder(system, "A");
        system.stdout_fails = true;
        EXPECT_EQ(run(system, args), 2) << args.front();
        EXPECT_EQ(system.err, "pdrlint: cannot write to standard output: No space left on device\n")
            << args.front();
    }
}

TEST(IntakeStreams, AFailedStandardErrorExitsTwo) {
    FakeSystem system;
    passing_folder(system, "A");
    system.stderr_fails = true;
    EXPECT_EQ(run(system, {"A", "MISSING"}), 2);
    EXPECT_NE(system.out.find("A\\README.PDR: passes"), std::string::npos) << system.out;
}

// A run put in the background of its terminal draws nothing there: with stty tostop, a write
// would stop it.
TEST(IntakeProgress, IsDrawnOnlyInTheTerminalsForeground) {
    FakeSystem system;
    three_submissions(system);
    system.terminal = true;
    system.clock_step = std::chrono::milliseconds(150);
    system.foreground = false;
    EXPECT_EQ(run(system, {"-r", "IN"}), 0);
    EXPECT_EQ(system.err, "");
    system.foreground = true;
    EXPECT_EQ(run(system, {"-r", "IN"}), 0);
    EXPECT_NE(system.err.find(" done, "), std::string::npos) << system.err;
}

// However much is printed between, the line is drawn at most ten times a second of the clock,
// and while the walk goes on its total is marked as still growing.
TEST(IntakeProgress, IsRedrawnAtMostTenTimesASecond) {
    FakeSystem system;
    system.directories.insert("IN");
    constexpr int kSubmissions = 3000;
    for (int n = 0; n < kSubmissions; ++n) {
        passing_folder(system, "IN\\S" + std::to_string(n));
    }
    system.terminal = true;
    system.clock_step = std::chrono::milliseconds(1);
    const std::chrono::nanoseconds started = system.clock;
    EXPECT_EQ(run(system, {"-r", "IN", "-j", "1"}), 0);
    const std::chrono::nanoseconds elapsed = system.clock - started;
    std::size_t redraws = 0;
    std::size_t growing = 0;
    for (std::size_t at = system.err.find('\r'); at != std::string::npos;
         at = system.err.find('\r', at + 1)) {
        if (system.err.compare(at, 4, "\r\x1b[K") != 0) {
            ++redraws;
            const std::size_t slash = system.err.find('/', at);
            growing += system.err.compare(slash, 4, "/\xE2\x89\xA5") == 0 ? 1U : 0U;
        }
    }
    const auto ticks = static_cast<std::size_t>(elapsed / lint::kProgressTick);
    EXPECT_GT(redraws, 1U);
    EXPECT_LE(redraws, ticks + 1) << "over " << elapsed.count() << " ns";
    // On one worker the walk finds each submission as it is checked: never all found before.
    EXPECT_EQ(growing, redraws);
}

// A folder whose names can be listed but not reached (mode 0444) is a row, not a silence.
TEST(IntakeWalk, AFolderThatCannotBeEnteredIsARow) {
    FakeSystem system;
    three_submissions(system);
    system.unenterable.insert("IN\\B");
    EXPECT_EQ(run(system, {"-r", "IN", "--report=R.CSV", "--sort"}), 1);
    EXPECT_EQ(system.err, "pdrlint: IN\\B\\: Permission denied\n");
    EXPECT_NE(system.files["R.CSV"].find("IN\\B\\,unreadable,,0,0,,,Permission denied,IN\\B\\\r\n"),
              std::string::npos)
        << system.files["R.CSV"];
}

// A README.PDR, or a file that may be an archive, whose link leads out of the tree walked is
// never opened: its facts are not the vendor's to learn. A link within the tree is followed.
TEST(IntakeWalk, ALinkOutOfTheTreeIsARowAndIsNotOpened) {
    FakeSystem system;
    three_submissions(system);
    system.directories.insert("SECRET");
    system.files["SECRET\\SHADOW"] = Description().bytes();
    system.files["IN\\SHARED.PDR"] = Description().bytes();
    system.files.erase("IN\\A\\README.PDR");
    system.links["IN\\A\\README.PDR"] = "SECRET\\SHADOW";
    system.files.erase("IN\\B\\README.PDR");
    system.links["IN\\B\\README.PDR"] = "IN\\SHARED.PDR";
    system.links["IN\\OUT.ZIP"] = "SECRET\\SHADOW";
    EXPECT_EQ(run(system, {"-r", "IN", "--sort"}), 1);
    const std::string out = "a symbolic link out of the tree; not followed";
    // The file the link within the tree leads to lies beside the submissions: a stray of its own.
    EXPECT_EQ(system.err, "pdrlint: IN\\A\\README.PDR: " + out + "\npdrlint: IN\\OUT.ZIP: " + out +
                              "\npdrlint: IN\\SHARED.PDR: not an archive (text)\n");
    EXPECT_NE(system.out.find("IN\\B\\README.PDR: passes"), std::string::npos) << system.out;
    for (const std::string& opened : system.opened) {
        EXPECT_NE(opened, "IN\\A\\README.PDR");
        EXPECT_NE(opened, "IN\\OUT.ZIP");
    }
}

}  // namespace
}  // namespace pdrchk::testing
