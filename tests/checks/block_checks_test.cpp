// Rules of the fields whose value may run on below the title line.
#include <gtest/gtest.h>

#include "support/rule_probe.h"

namespace pdrchk::testing {
namespace {

// `count` continuation lines of `length` stored characters each (margin included).
std::vector<std::string> block(const std::string& title_line, int count, std::size_t length) {
    // The result has count + 2 strings, the title line first and the closing empty line last;
    // block(kHardware, 28, 10) gives 30. The length must be at least 5, the width of the margin,
    // because the unsigned subtraction below would wrap for less.
    std::vector<std::string> lines{title_line};
    for (int i = 0; i < count; ++i) {
        lines.push_back("     " + std::string(length - 5, 'x'));
    }
    lines.emplace_back();
    return lines;
}

// The expected state after one rule has run alone. The cursor is the last line the rule took, with
// the title line as 1, and both totals hold just what this rule added. The rule case gives the
// field number, the lines from the title line on and, where it matters, whether an author name was
// given.
struct Row {
    const char* name;
    RuleCase rule_case;
    std::vector<std::string> errors;
    std::int16_t cursor;
    std::int16_t value_total;
    std::int32_t line_total;
};

// Rows print by their name, not as bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class BlockRule : public ::testing::TestWithParam<Row> {};

TEST_P(BlockRule, LeavesFindingsCursorAndTotals) {
    const Row& row = GetParam();
    const RuleResult result = run_rule(row.rule_case);
    EXPECT_EQ(result.errors, row.errors);
    EXPECT_EQ(result.cursor, row.cursor);
    EXPECT_EQ(result.value_total, row.value_total);
    EXPECT_EQ(result.line_total, row.line_total);
    // Console text comes from notices printed at once. No row here may cause one; the address
    // warning has its own test below.
    EXPECT_EQ(result.console, "");
}

// The name becomes part of the test's name, so it must be made of letters and digits and be unique
// within its suite.
std::string name_of(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

const std::string kHardware = "     :HARDWARE REQUIREMENTS:";  // 28 stored
const std::string kSoftware = "     :SOFTWARE REQUIREMENTS:";

INSTANTIATE_TEST_SUITE_P(
    Requirements, BlockRule,
    ::testing::Values(
        Row{"ValueOnly", {10, {kHardware + " PC", ""}}, {}, 1, 2, 0},
        Row{"MissingNextLineSpaces",
            {10, {kHardware, "     ", ""}},
            {"Hardware Requirements Required on line 1"},
            1,
            0,
            0},
        Row{"SoftwareMissing",
            {11, {kSoftware, ""}},
            {"Software Requirements required on line 1"},
            1,
            0,
            0},
        // Only the title line reaches line_total; the list's lines are counted, not measured.
        Row{"ValueBelow", {10, {kHardware, "     PC", "     DOS", ""}}, {}, 3, 0, 28},
        Row{"BlankLineEndsList",
            {10, {kHardware + " PC", "     A", "      ", "     B"}},
            {},
            2,
            2,
            31},
        Row{"TwentyNineLines", {10, block(kHardware, 28, 10)}, {}, 29, 0, 28},
        Row{"ThirtyLines",
            {10, block(kHardware, 29, 10)},
            {"Hardware Requirements limited to 29 lines"},
            30,
            0,
            28},
        Row{"FortyLinesOneMessage",
            {11, block(kSoftware, 39, 10)},
            {"Software Requirements limited to 29 lines"},
            30,
            0,
            28}),
    name_of);

const std::string kTwoLine = "     :2 LINE DESCRIPTION:";

INSTANTIATE_TEST_SUITE_P(
    StandardBlocks, BlockRule,
    ::testing::Values(
        // 40 on the title line and two lines of 60: block length 160.
        Row{"TwoLineOverLimit",
            {13,
             [] {
                 // The sum is 40 + 2 * 60 = 160, over the 140 allowed, while value_total takes the
                 // 40 from the title line alone.
                 auto lines = block(kTwoLine + " " + std::string(40, 'a'), 2, 60);
                 return lines;
             }()},
            {"2 Line Description exceeds 140 char limit on line 3"},
            3,
            40,
            160},
        Row{"TwoLineThreeLinesUnderLimit", {13, block(kTwoLine + " ab", 3, 20)}, {}, 4, 2, 62},
        Row{"TwoLineMissing",
            {13, {kTwoLine, ""}},
            {"2 Line Description required on line 1"},
            1,
            0,
            0},
        Row{"LongExactLimit", {14, block("     :LONG DESCRIPTION:", 29, 70)}, {}, 30, 0, 2030},
        Row{"LongOverLimit",
            {14, block("     :LONG DESCRIPTION: x", 29, 70)},
            {"Long Description exceeds 2030 char limit at line 30"},
            30,
            1,
            2031},
        Row{"LongSpacesLineIsContinuation",
            {14, {"     :LONG DESCRIPTION:", "     ", ""}},
            {},
            2,
            0,
            5},
        Row{"InstallationMissing",
            {15, {"     :INSTALLATION INSTRUCTIONS:", ""}},
            {"Installation Instructions required at line 1"},
            1,
            0,
            0},
        Row{"InstallationOverLimit",
            {15, block("     :INSTALLATION INSTRUCTIONS:", 14, 71)},
            {"Installation Instructions exceeds 980 char limit at line 15"},
            15,
            0,
            994},
        Row{"StartupGluedThenLimit",
            {16,
             [] {
                 // The nine characters touch the colon, so they draw the space finding and stay
                 // out of value_total. They still count toward the block: 9 + 14 * 70 = 989, over
                 // the limit of 980.
                 auto lines = block("     :STARTUP INSTRUCTIONS:" + std::string(9, 'r'), 14, 70);
                 return lines;
             }()},
            {"Space required after title in line 1",
             "Startup Instructions exceeds 980 char limit at line 15"},
            15,
            0,
            989},
        Row{"DistributionBelowTitleIsMissing",
            {29, {"     :GENERAL DESCRIPTION/AUTHORIZATION INFO:", "     Free", ""}},
            {"Distribution/Authorization Required at line 1"},
            1,
            0,
            0},
        Row{"DistributionOverLimit",
            {29, block("     :GENERAL DESCRIPTION/AUTHORIZATION INFO: x", 14, 70)},
            {"Distribution/Authorization exceeds 980 char limit at line 15"},
            15,
            1,
            981},
        Row{"AspOptionalTextBelowUnmeasured",
            {30, {"     :ASP DISTRIBUTION/AUTHORIZATION INFO:", "     text", ""}},
            {},
            1,
            0,
            0},
        Row{"AspOverLimit",
            {30, block("     :ASP DISTRIBUTION/AUTHORIZATION INFO: x", 29, 70)},
            {"ASP Remarks exceeds 2030 char limit at line 30"},
            30,
            1,
            2031},
        Row{"SpecialOverLimit",
            {31, block("     :SPECIAL AUTHOR COMMENTS: x", 29, 70)},
            {"Special Comments exceeds 2030 char limit at line 30"},
            30,
            1,
            2031},
        Row{"VendorOverLimit",
            {32, block("     :VENDOR PROCESSING REMARKS: x", 29, 70)},
            {"Vendor Remarks exceeds 2030 char limit at line 30"},
            30,
            1,
            2031},
        Row{"VendorEmptyTextBelow",
            {32, {"     :VENDOR PROCESSING REMARKS:", "     x", ""}},
            {},
            1,
            0,
            0}),
    name_of);

const std::string kCompany = "     :AUTHOR COMPANY NAME:";

// The third member of the rule case says whether the author field had a name; an empty company
// field is an error just when it had none. Text on the line below is enough to fill the field, but
// the rule merely looks at that line: the cursor stays on 1 and line_total at 0. The limit of 70
// joins the title value without margin and the next line with it, so 31 + 40 = 71 fails.
INSTANTIATE_TEST_SUITE_P(
    CompanyName, BlockRule,
    ::testing::Values(
        Row{"EmptyWithAuthor", {20, {kCompany, ""}, true}, {}, 1, 0, 0},
        Row{"EmptyWithoutAuthor",
            {20, {kCompany, ""}, false},
            {"Author Name or Author Company Name required on line 1"},
            1,
            0,
            0},
        Row{"BelowWithoutAuthor", {20, {kCompany, "     Firm"}, false}, {}, 1, 0, 0},
        // 30 on the title line and a next line of 40 stored: 70 passes.
        Row{"SeventyWithNextLine",
            {20, {kCompany + " " + std::string(30, 'c'), "     " + std::string(35, 'd')}},
            {},
            1,
            30,
            0},
        Row{"SeventyOneWithNextLine",
            {20, {kCompany + " " + std::string(31, 'c'), "     " + std::string(35, 'd')}},
            {"Author Company Name exceeds 70 char limit at line 1"},
            1,
            31,
            0}),
    name_of);

const std::string kAddress = "     :AUTHOR/COMPANY ADDRESS:";

INSTANTIATE_TEST_SUITE_P(
    Address, BlockRule,
    ::testing::Values(Row{"Missing",
                          {21, {kAddress, ""}},
                          {"Author/Company Address required at line 1"},
                          1,
                          0,
                          0},
                      Row{"TenLines", {21, block(kAddress + " Road", 9, 40)}, {}, 10, 4, 364},
                      Row{"ElevenLines",
                          {21, block(kAddress, 10, 20)},
                          {"Address exceeds 10 line limit at line 11"},
                          11,
                          0,
                          200}),
    name_of);

TEST(AddressRule, TooManyCharactersIsAWarningPrintedAtOnce) {
    // Title value 1 + 8 lines of 70 = 561 within 9 lines.
    const RuleResult result = run_rule({21, block(kAddress + " x", 8, 70)});
    // A notice does not fail the file, so it shows in the console text and not among the errors.
    // The cursor and the total are the same as if nothing had been wrong.
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(result.console, "Warning\r\nAddress exceeds 560 char limit at line 9\r\n");
    EXPECT_EQ(result.line_total, 561);
    EXPECT_EQ(result.cursor, 9);
}

TEST(StandardBlockRule, MissingEmptyLineRunsOnIntoTheNextField) {
    const RuleResult result =
        run_rule({14, {"     :LONG DESCRIPTION: ab", "     cd", "     :INSTALLATION", ""}});
    EXPECT_EQ(result.cursor, 3);
    EXPECT_EQ(result.line_total, 2 + 7 + 18);
}

}  // namespace
}  // namespace pdrchk::testing
