// The safe fixes: exact bytes out, the report of what changed, the Ctrl-Z tail kept, and a
// second fix that changes nothing.
#include "lint/fixes.h"

#include <gtest/gtest.h>

#include "support/row_name.h"

#include <random>

namespace pdrchk::lint {
namespace {

using Report = std::vector<FixCount>;

// One case for both parameterized tests: the input with the lines to empty, and the exact bytes
// and report that must come out.
struct FixRow {
    const char* name;
    std::string input;
    // Line numbers from 1. A number past the end, or one whose line holds text, must change
    // nothing.
    std::set<int> lines_to_empty;
    std::string output;
    // Counts lines, not replaced characters, with the kinds in the order in which the fix reports
    // them. An empty report means that the bytes are unchanged.
    Report report;
};

// Rows print by their name, not as bytes.
void PrintTo(const FixRow& row, std::ostream* out) {
    *out << row.name;
}

class Fix : public ::testing::TestWithParam<FixRow> {};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The findings' edits that empty `lines` of `bytes`, numbered as the fixed text's lines are:
// every CR LF, CR or lone LF ends one, after any byte order marks and before a Ctrl-Z.
FixRequest emptying(std::string_view bytes, const std::set<int>& lines) {
    // The offsets in the edits refer to the bytes as given, before any fix, while the line numbers
    // are those of the fixed text. The two agree because changing a line end never joins or splits
    // lines.
    FixRequest request;
    // Without a Ctrl-Z, find gives npos and min turns that into the size, so the whole input
    // counts as text.
    const std::size_t text_end = std::min(bytes.find('\x1A'), bytes.size());
    std::size_t at = 0;
    while (bytes.substr(at, text_end - at).starts_with(kByteOrderMark)) {
        at += kByteOrderMark.size();
    }
    for (int line = 1; at < text_end; ++line) {
        // The search may run on into the tail after the Ctrl-Z or find nothing; min brings both
        // cases back to the end of the text.
        const std::size_t end = std::min(bytes.find_first_of("\r\n", at), text_end);
        if (lines.contains(line)) {
            request.edits.push_back({at, end - at, {}});
        }
        at = end;
        if (at < text_end) {
            // Only the pair CR LF is taken as one end. In "\r\r\n" the first CR ends one line and
            // the CR LF after it ends a second, empty one.
            at += bytes.substr(at, 2) == "\r\n" ? 2U : 1U;
        }
    }
    return request;
}

// Besides the bytes and the counts, changed() must agree with the report: true exactly when a fix
// was counted.
TEST_P(Fix, GivesTheBytesAndTheReport) {
    const FixRow& row = GetParam();
    const FixResult result = fix_description(row.input, emptying(row.input, row.lines_to_empty));
    EXPECT_EQ(result.bytes, row.output);
    EXPECT_EQ(result.applied, row.report);
    EXPECT_EQ(result.changed(), !row.report.empty());
}

// The edits are worked out again from the fixed bytes, since the old offsets no longer fit, but
// the line numbers stay the same. Lines emptied the first time are asked for again and must not be
// counted a second time.
TEST_P(Fix, SecondFixChangesNothing) {
    const FixRow& row = GetParam();
    const FixResult once = fix_description(row.input, emptying(row.input, row.lines_to_empty));
    const FixResult twice = fix_description(once.bytes, emptying(once.bytes, row.lines_to_empty));
    EXPECT_EQ(twice.bytes, once.bytes);
    EXPECT_EQ(twice.applied, Report{});
}

constexpr auto kBom = FixKind::byte_order_mark;
constexpr auto kEnds = FixKind::line_ends;
constexpr auto kPunctuation = FixKind::punctuation;
constexpr auto kTabs = FixKind::margin_tabs;
constexpr auto kTrailing = FixKind::trailing_blanks;
constexpr auto kEmptied = FixKind::blank_empty_lines;

// A std::string rather than a literal, so that + can join it to the literals in the rows.
const std::string kMarginSpaces(5, ' ');

INSTANTIATE_TEST_SUITE_P(
    Fixes, Fix,
    ::testing::Values(
        FixRow{"Empty", "", {}, "", {}},
        FixRow{"AlreadyClean", "     a\r\n\r\n     b\r\n", {2}, "     a\r\n\r\n     b\r\n", {}},
        // Line ends.
        FixRow{"LfOnly", "     a\n\n     b\n", {}, "     a\r\n\r\n     b\r\n", {{kEnds, 3}}},
        FixRow{"CrOnly", "     a\r     b\r", {}, "     a\r\n     b\r\n", {{kEnds, 2}}},
        FixRow{"Mixed",
               "     a\r\n     b\n     c\r",
               {},
               "     a\r\n     b\r\n     c\r\n",
               {{kEnds, 2}}},
        FixRow{"CrCrLfKeepsTheEmptyLineTheCheckerSees",
               "     a\r\r\n",
               {},
               "     a\r\n\r\n",
               {{kEnds, 1}}},
        FixRow{"MissingLastLineEndStaysMissing",
               "     a\n     b",
               {},
               "     a\r\n     b",
               {{kEnds, 1}}},
        // Byte order marks.
        FixRow{"ByteOrderMark", "\xEF\xBB\xBF     a\r\n", {}, "     a\r\n", {{kBom, 1}}},
        FixRow{"TwoByteOrderMarks",
               "\xEF\xBB\xBF\xEF\xBB\xBF     a\r\n",
               {},
               "     a\r\n",
               {{kBom, 1}}},
        FixRow{"ByteOrderMarkFurtherDownKept",
               "     a\r\n\xEF\xBB\xBF     b\r\n",
               {},
               "     a\r\n\xEF\xBB\xBF     b\r\n",
               {}},
        // Trailing blanks.
        FixRow{"TrailingBlanks",
               "     a  \t\r\n     b c \r\n     d\r\n",
               {},
               "     a\r\n     b c\r\n     d\r\n",
               {{kTrailing, 2}}},
        FixRow{"BlankLineKeptUnlessAsked",
               "     a\r\n     \r\n     b\r\n",
               {},
               "     a\r\n     \r\n     b\r\n",
               {}},
        // Empty lines where the caller asks.
        FixRow{"BlankLineEmptiedWhereAsked",
               "     a\r\n     \r\n  \t\r\n     b\r\n",
               {2, 3},
               "     a\r\n\r\n\r\n     b\r\n",
               {{kEmptied, 2}}},
        FixRow{"AskedLineWithTextKept", "     a\r\n     \r\n", {1, 5}, "     a\r\n     \r\n", {}},
        FixRow{"AskedLinesCountedAfterLfFix",
               "     a\n     \n     b\n",
               {2},
               "     a\r\n\r\n     b\r\n",
               {{kEnds, 3}, {kEmptied, 1}}},
        // Tabs in the margin.
        FixRow{"TabAtStart", "\tText\r\n", {}, kMarginSpaces + "Text\r\n", {{kTabs, 1}}},
        FixRow{"TabAfterSpaces", "  \tx\r\n", {}, kMarginSpaces + "x\r\n", {{kTabs, 1}}},
        FixRow{"TabsAndSpaces", "   \t \tx\r\n", {}, kMarginSpaces + "x\r\n", {{kTabs, 1}}},
        FixRow{"TitleAfterTabsGetsTheMargin",
               "\t \t:VERSION: 1.0\r\n",
               {},
               kMarginSpaces + ":VERSION: 1.0\r\n",
               {{kTabs, 1}}},
        FixRow{"TabAfterTextKept", "     a\tb\r\n", {}, "     a\tb\r\n", {}},
        FixRow{"TabOnlyLineNotAskedGetsTheMargin",
               "  \t\r\n",
               {},
               kMarginSpaces + "\r\n",
               {{kTabs, 1}}},
        FixRow{"TabOnlyLineEmptiedWhereAsked",
               "     a\r\n\t\r\n",
               {2},
               "     a\r\n\r\n",
               {{kEmptied, 1}}},
        // Punctuation.
        FixRow{"Punctuation",
               "     \xE2\x80\x9CHi\xE2\x80\x9D \xE2\x80\x98x\xE2\x80\x99 "
               "a\xE2\x80\x93"
               "b\xE2\x80\x94"
               "c\xE2\x80\xA6\r\n",
               {},
               "     \"Hi\" 'x' a-b-c...\r\n",
               {{kPunctuation, 1}}},
        FixRow{"Signs",
               "     \xC2\xA9 1994 ACME\xC2\xAE Tool\xE2\x84\xA2\r\n",
               {},
               "     (C) 1994 ACME(R) Tool(TM)\r\n",
               {{kPunctuation, 1}}},
        FixRow{
            "NoBreakSpaceInTheMargin", "\xC2\xA0    x\r\n", {}, "     x\r\n", {{kPunctuation, 1}}},
        FixRow{"NoBreakSpaceAtTheEnd",
               "     x\xC2\xA0\r\n",
               {},
               "     x\r\n",
               {{kPunctuation, 1}, {kTrailing, 1}}},
        FixRow{"OtherBytesKept",
               "     caf\xC3\xA9 \xA0 \x93\x94 \xE2\x80\x8B\r\n",
               {},
               "     caf\xC3\xA9 \xA0 \x93\x94 \xE2\x80\x8B\r\n",
               {}},
        // The Ctrl-Z tail.
        FixRow{"TailKept",
               "     a  \n\x1A  b \n\xEF\xBB\xBF\t\r\xC2\xA0",
               {},
               "     a\r\n\x1A  b \n\xEF\xBB\xBF\t\r\xC2\xA0",
               {{kEnds, 1}, {kTrailing, 1}}},
        FixRow{"CrJustBeforeCtrlZ", "     a\r\x1A\n", {}, "     a\r\n\x1A\n", {{kEnds, 1}}},
        FixRow{"OnlyATail", "\x1A\xEF\xBB\xBF  \n", {1}, "\x1A\xEF\xBB\xBF  \n", {}},
        FixRow{"SecondCtrlZInTheTail",
               "\tx\x1A\t\x1A\n",
               {},
               kMarginSpaces + "x\x1A\t\x1A\n",
               {{kTabs, 1}}},
        // Several at once, counted per kind.
        FixRow{
            "Everything",
            "\xEF\xBB\xBF     A \xE2\x80\x94 B  \n"
            "\t\xE2\x80\x9C"
            "C\xE2\x80\x9D\n"
            "     \n"
            "     D\r\n",
            {3},
            "     A - B\r\n" + kMarginSpaces + "\"C\"\r\n\r\n     D\r\n",
            {{kBom, 1}, {kEnds, 3}, {kPunctuation, 2}, {kTabs, 1}, {kTrailing, 1}, {kEmptied, 1}}}),
    RowName());

// Descriptions pieced together at random from the bytes the fixes care about.
std::string random_bytes(std::mt19937& random) {
    // Holds whole UTF-8 sequences and also fragments of them. Neighbouring pieces can join, CR and
    // LF into CR LF or C2 and A0 into a no-break space, so broken and accidental sequences turn up
    // as well.
    static constexpr std::string_view kPieces[] = {
        " ",    "     ", "\t",           "\r",       "\n",           "\r\n",
        "x",    "\x1A",  "\xEF\xBB\xBF", "\xC2\xA0", "\xE2\x80\x94", "\xE2\x80\x9C",
        "\xE2", "\x80",  "\xA0",         "\xC2",
    };
    // Both bounds are included, hence the size minus 1.
    std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
    // A length of 0 makes the empty input one of the cases.
    std::uniform_int_distribution<int> length(0, 40);
    std::string bytes;
    for (int n = length(random); n > 0; --n) {
        bytes += kPieces[piece(random)];
    }
    return bytes;
}

TEST(FixProperties, TailKeptLineEndsCrLfAndASecondFixChangesNothing) {
    // The fixed seed makes a failing round come up again in the next run; the input is printed
    // with each failure.
    std::mt19937 random(20240611);
    for (int round = 0; round < 5000; ++round) {
        const std::string input = random_bytes(random);
        // These lines are asked for whether or not they exist or hold text, so the rounds also
        // cover requests that must be ignored.
        const std::set<int> lines_to_empty = {1, 2, 3, 5, 8};
        const FixResult once = fix_description(input, emptying(input, lines_to_empty));
        // The first Ctrl-Z may move, as the text before it grows or shrinks, but it must neither
        // appear nor vanish. Everything from it on is compared byte for byte.
        const std::size_t ctrl_z = input.find('\x1A');
        const std::size_t fixed_ctrl_z = once.bytes.find('\x1A');
        ASSERT_EQ(ctrl_z == std::string::npos, fixed_ctrl_z == std::string::npos) << input;
        if (ctrl_z != std::string::npos) {
            ASSERT_EQ(once.bytes.substr(fixed_ctrl_z), input.substr(ctrl_z)) << input;
        }
        // With no Ctrl-Z the position is npos, and substr then takes the whole output.
        const std::string text = once.bytes.substr(0, fixed_ctrl_z);
        // Checks each CR for an LF after it and each LF for a CR before it; one check alone would
        // miss the other kind of lone line end. A CR as the last byte of the text fails too, even
        // if the tail goes on with an LF.
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '\r') {
                ASSERT_TRUE(at + 1 < text.size() && text[at + 1] == '\n') << input;
            }
            if (text[at] == '\n') {
                ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << input;
            }
        }
        ASSERT_FALSE(text.starts_with("\xEF\xBB\xBF")) << input;
        const FixResult twice = fix_description(once.bytes, emptying(once.bytes, lines_to_empty));
        ASSERT_EQ(twice.bytes, once.bytes) << input;
        ASSERT_TRUE(twice.applied.empty()) << input;
        // Ties the report to the bytes in both directions: no change may go uncounted, and no fix
        // may be counted that left the input as it was.
        ASSERT_EQ(once.changed(), once.bytes != input) << input;
    }
}

// The wording has to switch between "1 line" and "2 lines", so both forms are covered.
TEST(FixReport, OneLinePerKindWithItsCount) {
    EXPECT_EQ(fix_report_line({FixKind::line_ends, 30}), "line ends changed to CR LF: 30 lines");
    EXPECT_EQ(fix_report_line({FixKind::byte_order_mark, 1}),
              "UTF-8 byte order mark removed: 1 line");
    EXPECT_EQ(fix_report_line({FixKind::trailing_blanks, 2}),
              "trailing spaces and tabs removed: 2 lines");
    EXPECT_EQ(fix_report_line({FixKind::margin_tabs, 1}),
              "margins of tabs and spaces made the five-space margin: 1 line");
    EXPECT_EQ(fix_report_line({FixKind::blank_empty_lines, 4}),
              "spaces removed from empty lines: 4 lines");
    EXPECT_EQ(fix_report_line({FixKind::punctuation, 3}),
              "UTF-8 quotes, dashes, ellipses, non-breaking spaces and (C) (R) (TM) signs changed "
              "to ASCII: 3 lines");
}

}  // namespace
}  // namespace pdrchk::lint
