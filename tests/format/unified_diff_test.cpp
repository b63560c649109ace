// The diff that --diff prints: hunks with three lines of context, lines split as patch splits
// them with their CR bytes kept, bounded work on any input.
#include "format/unified_diff.h"

#include <gtest/gtest.h>

#include "support/row_name.h"

#include <algorithm>

namespace pdrchk::lint {
namespace {

const std::string kHeader = "--- a/README.PDR\n+++ b/README.PDR\n";

// "     1\r\n" to "     N\r\n", with `changed` lines given other text.
std::string numbered_lines(int count, std::initializer_list<int> changed = {}) {
    std::string text;
    for (int n = 1; n <= count; ++n) {
        const bool is_changed = std::find(changed.begin(), changed.end(), n) != changed.end();
        text += "     " + std::to_string(n) + (is_changed ? " changed" : "") + "\r\n";
    }
    return text;
}

struct DiffRow {
    const char* name;
    std::string old_bytes;
    std::string new_bytes;
    std::string diff;  // without the two header lines; empty: no diff at all
};

// Rows print by their name, not as bytes.
void PrintTo(const DiffRow& row, std::ostream* out) {
    *out << row.name;
}

class UnifiedDiff : public ::testing::TestWithParam<DiffRow> {};

TEST_P(UnifiedDiff, PrintsTheHunks) {
    const DiffRow& row = GetParam();
    const std::string expected = row.diff.empty() ? "" : kHeader + row.diff;
    EXPECT_EQ(unified_diff("README.PDR", row.old_bytes, row.new_bytes), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Diff, UnifiedDiff,
    ::testing::Values(
        DiffRow{"Identical", numbered_lines(5), numbered_lines(5), ""},
        DiffRow{"OneLineWithContext", numbered_lines(10), numbered_lines(10, {5}),
                "@@ -2,7 +2,7 @@\n"
                "      2\r\n      3\r\n      4\r\n"
                "-     5\r\n"
                "+     5 changed\r\n"
                "      6\r\n      7\r\n      8\r\n"},
        DiffRow{"FirstLine", numbered_lines(5), numbered_lines(5, {1}),
                "@@ -1,4 +1,4 @@\n"
                "-     1\r\n"
                "+     1 changed\r\n"
                "      2\r\n      3\r\n      4\r\n"},
        DiffRow{"ChangesSixLinesApartShareAHunk", numbered_lines(20), numbered_lines(20, {5, 12}),
                "@@ -2,14 +2,14 @@\n"
                "      2\r\n      3\r\n      4\r\n"
                "-     5\r\n+     5 changed\r\n"
                "      6\r\n      7\r\n      8\r\n      9\r\n      10\r\n      11\r\n"
                "-     12\r\n+     12 changed\r\n"
                "      13\r\n      14\r\n      15\r\n"},
        DiffRow{"ChangesSevenLinesApartGetTwoHunks", numbered_lines(20),
                numbered_lines(20, {5, 13}),
                "@@ -2,7 +2,7 @@\n"
                "      2\r\n      3\r\n      4\r\n"
                "-     5\r\n+     5 changed\r\n"
                "      6\r\n      7\r\n      8\r\n"
                "@@ -10,7 +10,7 @@\n"
                "      10\r\n      11\r\n      12\r\n"
                "-     13\r\n+     13 changed\r\n"
                "      14\r\n      15\r\n      16\r\n"},
        DiffRow{"InsertedAndRemovedLines", "     a\r\n     b\r\n     c\r\n     d\r\n",
                "     a\r\n     x\r\n     c\r\n     d\r\n     e\r\n",
                "@@ -1,4 +1,5 @@\n"
                "      a\r\n"
                "-     b\r\n"
                "+     x\r\n"
                "      c\r\n      d\r\n"
                "+     e\r\n"},
        DiffRow{"LfLineEndsAsPatchSplitsThem", "     a\n     b\n", "     a\r\n     b\r\n",
                "@@ -1,2 +1,2 @@\n"
                "-     a\n"
                "-     b\n"
                "+     a\r\n"
                "+     b\r\n"},
        // A lone CR ends no line for patch: it stays inside the line it joins.
        DiffRow{"CrLineEndsKeptInTheLine", "     a\r     b\r\n", "     a\r\n     b\r\n",
                "@@ -1,1 +1,2 @@\n"
                "-     a\r     b\r\n"
                "+     a\r\n"
                "+     b\r\n"},
        DiffRow{"MissingLastLineEnd", "     a\r\n     b", "     a\r\n     b\r\n",
                "@@ -1,2 +1,2 @@\n"
                "      a\r\n"
                "-     b\n\\ No newline at end of file\n"
                "+     b\r\n"},
        DiffRow{"FromNothing", "", "     a\r\n", "@@ -0,0 +1,1 @@\n+     a\r\n"},
        DiffRow{"ToNothing", "     a\r\n", "", "@@ -1,1 +0,0 @@\n-     a\r\n"},
        DiffRow{"ControlBytesEscapedTabCrCtrlZKept", "\t\x1B[2J\r\n\x1A", "\t\x1B[2J\r\n",
                "@@ -1,2 +1,1 @@\n"
                " \t\\x1B[2J\r\n"
                "-\x1A\n\\ No newline at end of file\n"}),
    RowName());

TEST(UnifiedDiff, FileNameEscaped) {
    EXPECT_EQ(
        unified_diff("a\nb\xC2\x9B\xFF\xC3\xA9", "x", "y"),
        "--- a/a\\nb\\xC2\\x9B\\xFF\xC3\xA9\n+++ b/a\\nb\\xC2\\x9B\\xFF\xC3\xA9\n@@ -1,1 +1,1 @@\n"
        "-x\n\\ No newline at end of file\n+y\n\\ No newline at end of file\n");
}

TEST(UnifiedDiff, BeyondTheWorkLimitTheMiddleIsReplacedWhole) {
    // 2000 lines whose 1996 middle lines all change: too many pairs to compare one by one.
    std::string old_bytes = "     first\r\n     second\r\n";
    std::string new_bytes = old_bytes;
    for (int n = 0; n < 1996; ++n) {
        old_bytes += "     old " + std::to_string(n) + "\r\n";
        new_bytes += "     new " + std::to_string(n) + "\r\n";
    }
    old_bytes += "     last but one\r\n     last\r\n";
    new_bytes += "     last but one\r\n     last\r\n";

    const std::string diff = unified_diff("README.PDR", old_bytes, new_bytes);
    std::string expected = kHeader + "@@ -1,2000 +1,2000 @@\n      first\r\n      second\r\n";
    for (int n = 0; n < 1996; ++n) {
        expected += "-     old " + std::to_string(n) + "\r\n";
    }
    for (int n = 0; n < 1996; ++n) {
        expected += "+     new " + std::to_string(n) + "\r\n";
    }
    expected += "      last but one\r\n      last\r\n";
    EXPECT_TRUE(diff == expected) << diff.substr(0, 200);
}

TEST(UnifiedDiff, WithinTheWorkLimitTheDiffIsMinimal) {
    // 1000 lines, every tenth changed: a minimal diff keeps the other 900 as context or skips
    // them; a whole replacement would remove all 1000.
    std::string old_bytes;
    std::string new_bytes;
    for (int n = 0; n < 1000; ++n) {
        old_bytes += "     " + std::to_string(n) + "\r\n";
        new_bytes += "     " + std::to_string(n) + (n % 10 == 0 ? " changed" : "") + "\r\n";
    }
    const std::string diff = unified_diff("README.PDR", old_bytes, new_bytes);
    std::size_t removed = 0;
    std::size_t hunks = 0;
    for (std::size_t at = 0; at < diff.size(); at = diff.find('\n', at) + 1) {
        if (diff.compare(at, 2, "- ") == 0) {
            ++removed;
        }
        if (diff.compare(at, 3, "@@ ") == 0) {
            ++hunks;
        }
    }
    EXPECT_EQ(removed, 100U);
    EXPECT_EQ(hunks, 100U);  // nine lines apart: every change has a hunk of its own
}

// Just past the limit, with lines in common in the middle: a minimal diff would keep them, but
// the table it takes would not be bounded, so the middle is replaced whole.
TEST(UnifiedDiff, PastTheWorkLimitEvenLinesInCommonAreReplaced) {
    constexpr int kLines = 1100;  // a middle of 1099 lines on each side: 1099 * 1099 > 2^20
    std::string old_bytes;
    std::string new_bytes;
    for (int n = 0; n < kLines; ++n) {
        const bool changed = n % 2 == 0;
        old_bytes += "     " + std::string(changed ? "old " : "same ") + std::to_string(n) + "\r\n";
        new_bytes += "     " + std::string(changed ? "new " : "same ") + std::to_string(n) + "\r\n";
    }
    static_assert(std::size_t{kLines - 1} * (kLines - 1) > kMaxComparedLinePairs);
    const std::string diff = unified_diff("README.PDR", old_bytes, new_bytes);
    std::size_t removed = 0;
    for (std::size_t at = 0; at < diff.size(); at = diff.find('\n', at) + 1) {
        if (diff.compare(at, 6, "-     ") == 0) {
            ++removed;
        }
    }
    EXPECT_EQ(removed, std::size_t{kLines - 1});
}

}  // namespace
}  // namespace pdrchk::lint
