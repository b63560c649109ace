// The real pdrchk.exe in a temporary folder: start-up on a real file system, the bytes it
// prints, the stamp it writes, and the failures only a real system can produce.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "e2e/scratch.h"
#include "stamp/guarded_write.h"
#include "support/description.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

using Lines = std::vector<std::string>;

TEST_F(Scratch, BundledExampleIsStampedAndReverified) {
    const std::string example = read_file(PDRCHK_EXAMPLE);
    ASSERT_FALSE(example.empty());
    write_file(description(), example);
    const Ran first = run();
    EXPECT_EQ(first.exit_status, 0);
    // ASSERT_NE ends the test here if the first run did not verify, since the comparisons below
    // lean on its output.
    ASSERT_NE(first.out.find("PDRCHK successfuly verified README.PDR\r\n"), std::string::npos)
        << first.out;
    const std::string stamped = read_file(description());
    // The stamp goes after the original bytes, so the example must remain as an exact prefix.
    EXPECT_EQ(stamped.substr(0, example.size()), example);
    const Ran again = run({"V"});
    EXPECT_EQ(again.out, first.out);
    // Verifying again with V must not add a second stamp.
    EXPECT_EQ(read_file(description()), stamped);
    EXPECT_EQ(run().out, screen({"PDR file previously verified, use 'V' option"}));
}

TEST_F(Scratch, OutputIsCrLfLinesWithoutBell) {
    write_file(description(), Description().set(2, {":VERSION:"}).bytes());
    const Ran ran = run();
    EXPECT_EQ(ran.exit_status, 0);
    EXPECT_EQ(ran.out, screen(kLoopEnds + Lines{"Version Number required on line 3"}));
    EXPECT_EQ(ran.out.find('\a'), std::string::npos);
}

TEST_F(Scratch, DescriptionBesideTheExecutableIsFoundThroughTheRealFolder) {
    // The work folder gets no description, so only a search of the program's own folder can find
    // this one.
    write_file(bin_ / "README.PDR", Description().bytes());
    // Started through a symbolic link elsewhere, the program still finds its own folder.
    const fs::path link = root_ / "PDRCHK.EXE";
    fs::create_symlink(program_, link);
    const Ran ran = launch({link, {}, work_});
    // A description found beside the program is named with its whole path; one in the work folder
    // is printed as the bare name.
    EXPECT_EQ(ran.out, screen(kLoopEnds +
                              Lines{"PDRCHK successfuly verified " + (bin_ / "README.PDR").string(),
                                    "Verification ID is : " + kValidId}));
}

TEST_F(Scratch, ProgramMustBeNamedPdrchkExe) {
    write_file(description(), Description().bytes());
    const fs::path renamed = bin_ / "check.exe";
    fs::rename(program_, renamed);
    const Ran ran = launch({renamed, {}, work_});
    // A refusal also exits with 0, so the outcome shows only in the text and in the untouched
    // file.
    EXPECT_EQ(ran.exit_status, 0);
    EXPECT_EQ(ran.out, screen({"PDRCHK must have the file name PDRCHK.EXE"}));
    EXPECT_EQ(read_file(description()), Description().bytes());
}

TEST_F(Scratch, OnlyARegularFileCountsAsTheDescription) {
    const Ran none = run();
    EXPECT_EQ(none.out, screen({"PDRCHK did NOT find the README.PDR file"}));

    fs::create_directory(description());
    EXPECT_EQ(run().out, screen({"PDRCHK did NOT find the README.PDR file"}));
    // The name has to be free again, because mkfifo fails on a path that exists.
    fs::remove(description());

    // Opening a pipe that has no writer would block a plain read, so the program has to turn it
    // down by its type.
    ASSERT_EQ(::mkfifo(description().c_str(), 0666), 0);
    EXPECT_EQ(run().out, screen({"PDRCHK did NOT find the README.PDR file"}));
    fs::remove(description());

    // This device supplies zero bytes without end, so reading it through would never finish.
    fs::create_symlink("/dev/zero", description());
    EXPECT_EQ(run().out, screen({"PDRCHK did NOT find the README.PDR file"}));
}

TEST_F(Scratch, NameInLowerCaseIsFound) {
    write_file(work_ / "readme.pdr", Description().bytes());
    EXPECT_EQ(run().out, screen(kLoopEnds + Lines{"PDRCHK successfuly verified readme.pdr",
                                                  "Verification ID is : " + kValidId}));
}

TEST_F(Scratch, ArgumentsAreJoinedIntoTheCommandTail) {
    write_file(description(), Description().bytes());
    EXPECT_EQ(run({"/V", "V"}).out, screen({"PDRCHK detected an invalid command line option"}));
    // Blanks around the option and lower case are accepted as V. The failure comes later, because
    // this description carries no stamp to verify.
    EXPECT_EQ(run({" v "}).out, screen({"PDRCHK verification of README.PDR failed"}));
}

TEST_F(Scratch, ReaderThatGoesAwayDoesNotStopTheRun) {
    write_file(description(), Description().bytes());
    // Writing to a pipe without a reader raises SIGPIPE, which by default kills the process; the
    // exit status and the finished stamp show that the run went on.
    const Ran ran = launch({program_, {}, work_, {}, {}, true});
    EXPECT_EQ(ran.exit_status, 0);
    EXPECT_EQ(read_file(description()), Description().bytes() + stamp_block(kValidId));
}

// The system's own reason follows as a separate line, which each test adds.
const Lines kUnchanged{"PDRCHK could not write the stamp into README.PDR, the file is unchanged"};

TEST_F(Scratch, ReadOnlyDescriptionIsLeftAsItWas) {
    // Permission bits do not hold root back, so the run needs another user for the write to be
    // denied.
    const std::optional<uid_t> user = unprivileged_user();
    if (!user) {
        GTEST_SKIP() << "running as root and no user 'nobody' to drop to";
    }
    write_file(description(), Description().bytes());
    fs::permissions(description(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Launch how{program_, {}, work_};
    how.as_user = user;
    const Ran ran = launch(how);
    EXPECT_EQ(ran.exit_status, 0);
    EXPECT_EQ(ran.out, screen(kLoopEnds + kUnchanged + Lines{"Permission denied"}));
    EXPECT_EQ(read_file(description()), Description().bytes());
}

TEST_F(Scratch, WriteStoppedByTheFileSizeLimitIsUndone) {
    const std::string plain = Description().bytes();
    // The second original has 5,001 more bytes, a Ctrl-Z and a tail, which must also survive the
    // undone write.
    const std::string with_tail = plain + "\x1a" + std::string(5000, 'k');
    for (const std::string& original : {plain, with_tail}) {
        write_file(description(), original);
        Launch how{program_, {}, work_};
        // Leaves room for 10 bytes past the original, so a write that grows the file can get
        // partly through and leave something to undo.
        how.file_size_limit = original.size() + 10;
        const Ran ran = launch(how);
        // Passing the size limit raises SIGXFSZ, which by default ends the process; a normal exit
        // means the program met it as a write error.
        EXPECT_EQ(ran.exit_status, 0);
        EXPECT_EQ(ran.out, screen(kLoopEnds + kUnchanged + Lines{"File too large"}));
        EXPECT_EQ(read_file(description()), original);
    }
}

// Hostile files: each run ends, with a defined message and the banner, and writes nothing.
class Hostile : public Scratch {
  protected:
    // Runs the program on the file as it stands and checks that it was left alone.
    void expect_refused(const Lines& message) {
        // Size and modification time stand in for the contents, which for the gigabyte file would
        // be costly to read back.
        const std::uintmax_t size = fs::file_size(description());
        const auto modified = fs::last_write_time(description());
        const Ran ran = run();
        EXPECT_EQ(ran.exit_status, 0);
        EXPECT_EQ(ran.out, screen(message));
        EXPECT_EQ(fs::file_size(description()), size);
        // Catches a rewrite that leaves the size as it was.
        EXPECT_EQ(fs::last_write_time(description()), modified);
    }
};

const Lines kLongLine{"Line exceeds 75 characters at line 1"};

TEST_F(Hostile, GigabyteWithoutAnyCr) {
    { std::ofstream(description(), std::ios::binary) << "     "; }
    fs::resize_file(description(), std::uintmax_t{1} << 30U);  // sparse: the rest reads as NULs
    expect_refused(kLongLine);
}

TEST_F(Hostile, TenMillionShortLines) {
    std::string block;
    // Each line is 8 bytes, so the block takes 800,000 bytes; written 100 times it makes 10
    // million lines while the test holds only one block in memory.
    for (int i = 0; i < 100'000; ++i) {
        block += "     a\r\n";
    }
    {
        std::ofstream out(description(), std::ios::binary);
        for (int i = 0; i < 100; ++i) {
            out << block;
        }
    }
    expect_refused({"PDRCHK Found README.PDR Too long at line 308",
                    "A README.PDR file must not exceed 300 lines"});
}

TEST_F(Hostile, NulBytes) {
    write_file(description(), std::string(1 << 20, '\0'));
    expect_refused(kLongLine);
}

// Mutations of a passing description (bytes changed, inserted and removed anywhere, control
// bytes among them), so that the runs reach the walk, the findings and the stamp, not only the
// first line's tests.
TEST_F(Hostile, MutatedDescriptionsEndAsTheInMemoryRunDoes) {
    const std::string valid = Description().bytes();
    // The fixed seed gives the same 40 files on every run, so a failing round can be repeated from
    // its number.
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t below) {
        state = state * 1664525U + 1013904223U;
        // The low 8 bits are dropped because in a generator of this kind, modulo a power of two,
        // they repeat after short cycles. The argument must not be 0.
        return (state >> 8U) % below;
    };
    constexpr char kAlphabet[] = "\r\n\x1a\t\0 :.-1SaZ";
    // The length is given because the alphabet holds a NUL: built from the pointer alone, the
    // string would stop after 4 characters. The 1 taken off is the closing NUL.
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
    for (int round = 0; round < 40; ++round) {
        std::string bytes = valid;
        for (std::uint32_t edits = 1 + next(4); edits > 0; --edits) {
            // The size is read afresh for each edit, since inserting and erasing change it; the
            // index is therefore valid for all three kinds of edit.
            const std::size_t at = next(static_cast<std::uint32_t>(bytes.size()));
            // One time in four any byte value may come up; otherwise the byte is drawn from the
            // alphabet.
            const char c = next(4) == 0
                               ? static_cast<char>(next(256))
                               : alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
            switch (next(3)) {
                case 0:
                    bytes[at] = c;
                    break;
                case 1:
                    bytes.insert(at, 1, c);
                    break;
                default:
                    bytes.erase(at, 1);
            }
        }
        write_file(description(), bytes);
        // The same bytes run in memory supply the expected screen and file, so a mutant may pass
        // and be stamped or be refused without a hand-written result for either.
        Session in_memory(bytes);
        const std::string expected = in_memory.run();
        const Ran ran = run();
        EXPECT_EQ(ran.out, expected) << "round " << round;
        EXPECT_EQ(read_file(description()), in_memory.file()) << "round " << round;
    }
}

TEST_F(Hostile, UnreadableFileIsNotFound) {
    const std::optional<uid_t> user = unprivileged_user();
    if (!user) {
        GTEST_SKIP() << "running as root and no user 'nobody' to drop to";
    }
    write_file(description(), Description().bytes());
    fs::permissions(description(), fs::perms::none);
    Launch how{program_, {}, work_};
    how.as_user = user;
    const Ran ran = launch(how);
    EXPECT_EQ(ran.exit_status, 0);
    // Unlike a read-only description, which is checked before its write fails, one that cannot be
    // read is reported as missing.
    EXPECT_EQ(ran.out, screen({"PDRCHK did NOT find the README.PDR file"}));
}

}  // namespace
}  // namespace pdrchk::testing
