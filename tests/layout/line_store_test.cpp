// How README.PDR's bytes become lines, and the tests made on each line as it is read.
#include "layout/line_store.h"

#include <gtest/gtest.h>

#include "pdrchk/description_file.h"
#include "pdrchk/ending.h"
#include "support/description.h"
#include "support/fake_system.h"

namespace pdrchk::testing {
namespace {

using namespace std::string_literals;

// What a load came to. Lines read before a fault are kept, so both lines and ending can be filled.
struct Loaded {
    std::vector<std::string> lines;
    std::optional<Ending> ending;
    // The ending's lines; a marker line when the run would have gone on.
    std::vector<std::string> ending_lines() const {
        // The marker lets a test compare at once: a load that wrongly succeeds shows up as a plain
        // difference instead of a read from an empty optional.
        return ending ? ending->lines : std::vector<std::string>{"(no ending)"};
    }
    TextExtent extent;
};

// Loads bytes as a file of the fake system, at most read_chunk of them in each read. The limit of
// 307 lines is the same for each test here, and path matters only for the wording of the ending.
Loaded load(const std::string& bytes, const std::string& path = "README.PDR",
            std::size_t read_chunk = 4096) {
    FakeSystem system;
    system.files[path] = bytes;
    system.read_chunk = read_chunk;
    LineStore store;
    Loaded loaded;
    // The file was stored just above, so the open succeeds and opened.file can be used without a
    // test.
    const OpenedFile opened = system.open_file(path, FileAccess::read);
    if (const std::optional<LineFault> fault = load_lines(*opened.file, 307, store)) {
        loaded.ending = line_fault_ending(*fault, path);
    }
    for (std::int32_t n = 1; !store.is_past_end(n); ++n) {
        loaded.lines.emplace_back(store.line_at(n));
    }
    loaded.extent = store.extent();
    return loaded;
}

using Lines = std::vector<std::string>;
// Six characters each, the five of the margin and a letter; the text_end values below are sums of
// these.
const std::string kA = "     a";
const std::string kB = "     b";

// text_end is the offset at which the text stops, counting line ends but not a Ctrl-Z or what
// follows it.
struct SplitRow {
    const char* name;
    std::string bytes;
    Lines lines;
    std::uint64_t text_end;
    bool ends_with_line_end;
};

// Rows print by their name, not as bytes.
void PrintTo(const SplitRow& row, std::ostream* out) {
    *out << row.name;
}

class LineSplitting : public ::testing::TestWithParam<SplitRow> {};

TEST_P(LineSplitting, GivesTheLinesAndWhereTheTextEnds) {
    const SplitRow& row = GetParam();
    // However the reads cut the bytes (a CR at the end of one read, its LF in the next).
    for (const std::size_t read_chunk : {1U, 2U, 3U, 7U, 4096U}) {
        // A read of one byte parts every CR from its LF, so the reader has to remember the CR from
        // one read to the next.
        const Loaded loaded = load(row.bytes, "README.PDR", read_chunk);
        ASSERT_FALSE(loaded.ending.has_value());
        EXPECT_EQ(loaded.lines, row.lines) << "reads of " << read_chunk;
        EXPECT_EQ(loaded.extent.text_end, row.text_end) << "reads of " << read_chunk;
        EXPECT_EQ(loaded.extent.ends_with_line_end, row.ends_with_line_end)
            << "reads of " << read_chunk;
    }
}

// In "CrLf", 6 + 2 + 6 + 2 give 16. In "CrCrLfGivesEmptyLine" the first CR ends a line by itself
// and CR LF ends an empty one: 6 + 1 + 2 + 6 = 15. A lone LF ends nothing and stays in the line.
// Ctrl-Z inside a line cuts it there, at 6, with no line end. The s suffix keeps the NUL in the
// row that has one.
INSTANTIATE_TEST_SUITE_P(
    Bytes, LineSplitting,
    ::testing::Values(
        SplitRow{"CrLf", kA + "\r\n" + kB + "\r\n", {kA, kB}, 16, true},
        SplitRow{"CrAlone", kA + "\r" + kB + "\r", {kA, kB}, 14, true},
        SplitRow{"CrThenOtherByte", kA + "\r" + kB, {kA, kB}, 13, false},
        SplitRow{"CrCrLfGivesEmptyLine", kA + "\r\r\n" + kB, {kA, "", kB}, 15, false},
        SplitRow{"LoneLfIsACharacter", kA + "\n" + kB + "\r\n", {kA + "\n" + kB}, 15, true},
        SplitRow{"LastLineWithoutLineEnd", kA + "\r\n" + kB, {kA, kB}, 14, false},
        SplitRow{"CtrlZAfterLastLineEnd", kA + "\r\n\x1a", {kA}, 8, true},
        SplitRow{"CtrlZInsideLine", kA + "\x1a" + kB + "\r\n", {kA}, 6, false},
        SplitRow{"CtrlZAtStart", "\x1a" + kA, {}, 0, false}, SplitRow{"Empty", "", {}, 0, false},
        SplitRow{"CrLfCtrlZStartsNoLine", kA + "\r\n\x1a\x1a", {kA}, 8, true},
        SplitRow{"TabAndNulKept", "     \t\0x\r\n"s, {"     \t\0x"s}, 10, true},
        SplitRow{"SpacesOnlyLineNeedsMargin", "      \r\n", {"      "}, 8, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LineTests, SeventyFiveCharactersPassSeventySixFail) {
    // Five blanks and 70 letters make exactly 75; the "y" added below makes 76.
    const std::string line75 = "     " + std::string(70, 'x');
    EXPECT_FALSE(load(line75 + "\r\n").ending.has_value());
    const Loaded too_long = load(kA + "\r\n" + line75 + "y\r\n");
    ASSERT_TRUE(too_long.ending.has_value());
    EXPECT_EQ(too_long.ending_lines(), Lines{"Line exceeds 75 characters at line 2"});
}

TEST(LineTests, LongLineIsJudgedAcrossReads) {
    const std::string line76 = "     " + std::string(71, 'x');
    // The long line starts at offset 8, so each of these sizes cuts it somewhere inside, and its
    // length has to be carried from read to read. It also has no line end, so the fault can't
    // depend on finding one.
    for (const std::size_t read_chunk : {1U, 5U, 75U, 76U, 77U}) {
        EXPECT_EQ(load(kA + "\r\n" + line76, "README.PDR", read_chunk).ending_lines(),
                  Lines{"Line exceeds 75 characters at line 2"});
        EXPECT_FALSE(load(kA + "\r\n" + line76.substr(0, 75), "README.PDR", read_chunk).ending);
    }
}

TEST(LineTests, LengthIsTestedBeforeMargin) {
    // This line breaks both rules, having 80 characters and no margin; the length is what gets
    // reported.
    const Loaded loaded = load(std::string(80, 'x') + "\r\n");
    EXPECT_EQ(loaded.ending_lines(), Lines{"Line exceeds 75 characters at line 1"});
}

TEST(LineTests, MarginNeedsFiveSpaces) {
    const Lines margin{"PDRCHK detected README.PDR with an invalid Left Margin",
                       "      Left Margins must be 5 characters"};
    // One blank, four blanks, and four followed by a letter are all too few; a tab or a NUL
    // doesn't count as a blank. The second of the two lines is the bad one, but the message
    // doesn't say which.
    for (const std::string& bad : {" "s, "    "s, "    x"s, "\t    x"s, "    \0x"s}) {
        const Loaded loaded = load(kA + "\r\n" + bad + "\r\n");
        ASSERT_TRUE(loaded.ending.has_value()) << bad;
        EXPECT_EQ(loaded.ending_lines(), margin) << bad;
        ASSERT_TRUE(loaded.ending.has_value());
        EXPECT_TRUE(loaded.ending->failed);
    }
    // Five blanks with nothing after them are margin enough.
    EXPECT_FALSE(load("     \r\n" + kA).ending.has_value());
}

TEST(LineTests, FileOfLfLinesIsOneLongLine) {
    // Without a CR nothing ends the line: 6 + 1 + 6 + 1 + 70 is already 84 characters, far above
    // 75.
    const Loaded loaded = load(kA + "\n" + kA + "\n" + std::string(70, 'x') + "\n");
    EXPECT_EQ(loaded.ending_lines(), Lines{"Line exceeds 75 characters at line 1"});
}

TEST(LineTests, FirstFailingLineEndsLoading) {
    // The first line lacks its margin and the second is too long; only the first is reported,
    // although length comes first within one line.
    const Loaded loaded = load("x\r\n" + std::string(80, 'y') + "\r\n");
    EXPECT_EQ(loaded.ending_lines()[0], "PDRCHK detected README.PDR with an invalid Left Margin");
}

TEST(Capacity, ThreeHundredSevenLinesLoadAnEmptyThreeHundredEighthFails) {
    std::string bytes;
    for (int i = 0; i < 307; ++i) {
        bytes += kA + "\r\n";
    }
    EXPECT_FALSE(load(bytes).ending.has_value());
    // The 308th line is only a CR LF, but it counts. The limit applied is 307 although the message
    // speaks of 300, and the path given appears in its first line only.
    const Loaded too_many = load(bytes + "\r\n", "C:\\TOOLS\\README.PDR");
    ASSERT_TRUE(too_many.ending.has_value());
    EXPECT_EQ(too_many.ending_lines(),
              (Lines{"PDRCHK Found C:\\TOOLS\\README.PDR Too long at line 308",
                     "A README.PDR file must not exceed 300 lines"}));
}

TEST(Capacity, IsTestedBeforeTheLineIsRead) {
    std::string bytes;
    for (int i = 0; i < 307; ++i) {
        bytes += kA + "\r\n";
    }
    const Loaded loaded = load(bytes + std::string(90, 'x'));
    EXPECT_EQ(loaded.ending_lines()[0], "PDRCHK Found README.PDR Too long at line 308");
}

TEST(Unreadable, EndsAsAMissingFile) {
    FakeSystem system;
    system.files["README.PDR"] = kA;
    // The file opens but its reads fail, and the user is told the same as for a missing file.
    system.failing_reads.insert("README.PDR");
    LineStore store;
    const OpenedFile opened = system.open_file("README.PDR", FileAccess::read);
    const std::optional<LineFault> fault = load_lines(*opened.file, 307, store);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(line_fault_ending(*fault, "README.PDR").lines,
              Lines{"PDRCHK did NOT find the README.PDR file"});
    // Lifts the first failure so that the second half tests only a file that can't be opened.
    system.failing_reads.clear();
    system.unreadable.insert("README.PDR");
    HeldDescription held;
    const std::optional<Ending> unopened =
        hold_description(system, "README.PDR", LockKind::shared, held);
    ASSERT_TRUE(unopened.has_value());
    EXPECT_EQ(unopened->lines, Lines{"PDRCHK did NOT find the README.PDR file"});
}

TEST(LineAt, NumbersOutsideTheFileReadEmpty) {
    LineStore store;
    // With a single line stored, 0 lies before the text and 2 just after it, while 400 is beyond
    // the 307 lines a file may have. Each gives an empty string, so callers can ask for a
    // neighbouring line without testing first.
    store.append(kA);
    EXPECT_EQ(store.line_at(0), "");
    EXPECT_EQ(store.line_at(1), kA);
    EXPECT_EQ(store.line_at(2), "");
    EXPECT_EQ(store.line_at(400), "");
}

}  // namespace
}  // namespace pdrchk::testing
