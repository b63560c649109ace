// Rules of the fields whose value stands on the title line: each row is the stored lines from
// the title line on and everything the rule must leave behind.
#include <gtest/gtest.h>

#include "support/rule_probe.h"

namespace pdrchk::testing {
namespace {

// The defaults describe a rule that stays on the title line and adds nothing to either total, so a
// row that stops after its errors still checks all three values.
struct Row {
    const char* name;
    int field_number;
    std::vector<std::string> lines;
    std::vector<std::string> errors;
    std::int16_t cursor = 1;
    std::int16_t value_total = 0;
    std::int32_t line_total = 0;
};

// Rows print by their name, not as bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class SingleLineRule : public ::testing::TestWithParam<Row> {};

TEST_P(SingleLineRule, LeavesFindingsCursorAndTotals) {
    const Row& row = GetParam();
    // The rule runs alone, without the walk that closes a field, so the lines may end without an
    // empty line.
    const RuleResult result = run_rule({row.field_number, row.lines});
    // Messages are compared letter for letter. Spellings such as "Catagory" and "Quanity" are part
    // of the expected text and must match the message table.
    EXPECT_EQ(result.errors, row.errors);
    EXPECT_EQ(result.cursor, row.cursor);
    EXPECT_EQ(result.value_total, row.value_total);
    EXPECT_EQ(result.line_total, row.line_total);
}

// The test framework builds the test's name from this, so a row's name must be letters and digits
// and occur once in its suite.
std::string name_of(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

const std::string kTitle1 = "     :PROGRAM NAME:";  // stored length 19

INSTANTIATE_TEST_SUITE_P(
    NameAndCategory, SingleLineRule,
    ::testing::Values(
        Row{"NameOnTitleLine", 1, {kTitle1 + " PDRCHK", ""}, {}, 1, 6, 0},
        Row{"NameMissing", 1, {kTitle1, ""}, {"Program Name Required on Line 1"}, 1, 0, 0},
        Row{"NameOnLineBelowTakesThatLine", 1, {kTitle1, "     PDRCHK", ""}, {}, 2, 0, 19},
        Row{"NameOverTwoLines", 1, {kTitle1 + " PDR", "     CHECK", ""}, {}, 2, 3, 23},
        Row{"NameMissingBelowIsSpacesOnly",
            1,
            {kTitle1, "        ", ""},
            {"Program Name Required on Line 1"},
            1,
            0,
            0},
        Row{"NameWithoutSpace",
            1,
            {kTitle1 + "PDRCHK", ""},
            {"Space required after title in line 1"},
            1,
            0,
            0},
        Row{"CategoryMissingBelowIsSpaces",
            9,
            {"     :CATEGORY:", "     ", ""},
            {"Catagory required on line 1"},
            1,
            0,
            0},
        Row{"CategoryBelow", 9, {"     :CATEGORY:", "     Tools", ""}, {}, 2, 0, 15}),
    name_of);

// Outer spaces are dropped and inner ones kept: "1.0  2" counts 6. A value of spaces alone is
// missing, and a tab does not serve as the space after the title. A glued value draws the space
// message and adds nothing. Last update is tested for presence and not for being a date, so "soon"
// passes. The last field accepts a remark on the line below but does not move to it or add it.
INSTANTIATE_TEST_SUITE_P(
    RequiredAndOptionalValues, SingleLineRule,
    ::testing::Values(
        Row{"Version", 2, {"     :VERSION: 1.0"}, {}, 1, 3, 0},
        Row{"VersionMissing", 2, {"     :VERSION:   "}, {"Version Number required on line 1"}},
        Row{"VersionInnerSpacesKept", 2, {"     :VERSION:   1.0  2   "}, {}, 1, 6, 0},
        Row{"VersionGlued", 2, {"     :VERSION:1.0"}, {"Space required after title in line 1"}},
        Row{"VersionAfterTab",
            2,
            {"     :VERSION:\t1.0"},
            {"Space required after title in line 1"}},
        Row{"Keywords", 17, {"     :KEYWORDS: a b"}, {}, 1, 3, 0},
        Row{"KeywordsMissing", 17, {"     :KEYWORDS:"}, {"Keywords required on line 1"}},
        Row{"CopyrightEmpty", 3, {"     :COPYRIGHT:"}, {}},
        Row{"FaxGlued", 24, {"     :AUTHOR FAX:555"}, {"Space required after title in line 1"}},
        Row{"GenieId", 26, {"     :AUTHOR GENIE ID: X1"}, {}, 1, 2, 0},
        Row{"LastUpdateMissingOnly",
            28,
            {"     :LAST UPDATE:"},
            {"Last Update required at line 1"}},
        Row{"LastUpdateAnyText", 28, {"     :LAST UPDATE: soon"}, {}, 1, 4, 0},
        Row{"LastUpdateGlued",
            28,
            {"     :LAST UPDATE:soon"},
            {"Space required after title in line 1"}},
        Row{"RemarkOnTitleLine", 33, {"     :SPELL/VIRUS CHECK VERIFIED: Yes", ""}, {}, 1, 3, 0},
        Row{"RemarkBelowNoCursorMove", 33, {"     :SPELL/VIRUS CHECK VERIFIED:", "     Yes"}, {}},
        Row{"RemarkMissing",
            33,
            {"     :SPELL/VIRUS CHECK VERIFIED:", ""},
            {"Spelling Verification required on line 1"}}),
    name_of);

const std::string kType = "     :SHAREWARE/PUBLIC DOMAIN/FREEWARE/COMMERCIAL (S,P,F,C):";

// The accepted values are unbroken runs of the letters SPFC in that order; SC leaves out the
// middle, and lower case or commas are refused although the title itself shows commas. A refused
// value still adds its length to value_total, 3 for "S,P".
INSTANTIATE_TEST_SUITE_P(
    SoftwareType, SingleLineRule,
    ::testing::Values(
        Row{"S", 4, {kType + " S"}, {}, 1, 1, 0}, Row{"PF", 4, {kType + " PF"}, {}, 1, 2, 0},
        Row{"SPFC", 4, {kType + " SPFC"}, {}, 1, 4, 0},
        Row{"SC", 4, {kType + " SC"}, {"Software Type required on line 1"}, 1, 2, 0},
        Row{"LowerCase", 4, {kType + " s"}, {"Software Type required on line 1"}, 1, 1, 0},
        Row{"Commas", 4, {kType + " S,P"}, {"Software Type required on line 1"}, 1, 3, 0},
        Row{"Empty", 4, {kType}, {"Software Type required on line 1"}}),
    name_of);

const std::string kPart = "     :PART NUMBER:";

// The number must begin the value and lie below 100. Text after the digits is let through, as in
// 7a, and so is a minus sign, but a plus sign is not. Zero is refused however it is written.
// Twenty digits, more than 64 bits can hold, must end in the same refusal and not wrap into an
// accepted number. The length is added in either case, and an empty value draws two messages, one
// for being missing and one for not being a number.
INSTANTIATE_TEST_SUITE_P(
    DiskNumber, SingleLineRule,
    ::testing::Values(
        Row{"One", 7, {kPart + " 1"}, {}, 1, 1, 0},
        Row{"NinetyNine", 7, {kPart + " 99"}, {}, 1, 2, 0},
        Row{"MinusFive", 7, {kPart + " -5"}, {}, 1, 2, 0},
        Row{"SevenA", 7, {kPart + " 7a"}, {}, 1, 2, 0},
        Row{"Zero", 7, {kPart + " 0"}, {"Invalid Disk Quanity on line 1"}, 1, 1, 0},
        Row{"DoubleZero", 7, {kPart + " 00"}, {"Invalid Disk Quanity on line 1"}, 1, 2, 0},
        Row{"Letters", 7, {kPart + " ab"}, {"Invalid Disk Quanity on line 1"}, 1, 2, 0},
        Row{"Plus", 7, {kPart + " +5"}, {"Invalid Disk Quanity on line 1"}, 1, 2, 0},
        Row{"Hundred", 7, {kPart + " 100"}, {"Invalid Disk Quanity on line 1"}, 1, 3, 0},
        Row{"ManyDigits",
            8,
            {"     :TOTAL PARTS: 99999999999999999999"},
            {"Invalid Disk Quanity on line 1"},
            1,
            20,
            0},
        Row{"Empty",
            8,
            {"     :TOTAL PARTS:"},
            {"Disk Number required on line 1", "Invalid Disk Quanity on line 1"}}),
    name_of);

// This title ends with the space that must follow it, so values are appended directly; the row for
// an empty value spells out its own title line without it.
const std::string kOneLine = "     :1 LINE DESCRIPTION: ";

// Forty characters pass and 41 do not, yet all 41 reach value_total. Any stored character on the
// next line counts as running over, even five spaces after a value as short as "short", and gives
// the same message. The two faults are independent: an empty title line followed by text draws
// both.
INSTANTIATE_TEST_SUITE_P(
    OneLineDescription, SingleLineRule,
    ::testing::Values(Row{"Forty", 12, {kOneLine + std::string(40, 'x'), ""}, {}, 1, 40, 0},
                      Row{"FortyOne",
                          12,
                          {kOneLine + std::string(41, 'x'), ""},
                          {"1 Line Description exceeds 40 char limit on line 1"},
                          1,
                          41,
                          0},
                      Row{"SecondLine",
                          12,
                          {kOneLine + "short", "     more"},
                          {"1 Line Description exceeds 40 char limit on line 1"},
                          1,
                          5,
                          0},
                      Row{"SecondLineOfSpaces",
                          12,
                          {kOneLine + "short", "     "},
                          {"1 Line Description exceeds 40 char limit on line 1"},
                          1,
                          5,
                          0},
                      Row{"EmptyWithSecondLine",
                          12,
                          {"     :1 LINE DESCRIPTION:", "     more"},
                          {"1 Line Description required on line 1",
                           "1 Line Description exceeds 40 char limit on line 1"}}),
    name_of);

const std::string kBbs = "     :SUGGESTED BBS NAME:";

// A name needs a dot with at most seven characters before it, and none at all is accepted too.
// ABC.DEFGHIJKL has its dot early enough and fails by its 13 characters. A refused name adds
// nothing to value_total, unlike a refused software type. The name is judged before the space: a
// bad name that is also glued draws the name message alone, and the space message is left for
// names that pass.
INSTANTIATE_TEST_SUITE_P(
    BbsName, SingleLineRule,
    ::testing::Values(
        Row{"Prog10Zip", 27, {kBbs + " PROG10.ZIP"}, {}, 1, 10, 0},
        Row{"SevenBeforeDot", 27, {kBbs + " ABCDEFG.ZIP"}, {}, 1, 11, 0},
        Row{"DotFirst", 27, {kBbs + " .ZIP"}, {}, 1, 4, 0},
        Row{"EightBeforeDot", 27, {kBbs + " ABCDEFGH.ZIP"}, {"Invalid BBS Name at line 1"}},
        Row{"NoDot", 27, {kBbs + " PROGRAM"}, {"Invalid BBS Name at line 1"}},
        Row{"ThirteenCharacters", 27, {kBbs + " ABC.DEFGHIJKL"}, {"Invalid BBS Name at line 1"}},
        Row{"RefusedAndGlued", 27, {kBbs + "PROGRAM"}, {"Invalid BBS Name at line 1"}},
        Row{"AcceptedButGlued",
            27,
            {kBbs + "PROG10.ZIP"},
            {"Space required after title in line 1"}},
        Row{"Missing", 27, {kBbs}, {"BBS Name required at line 1"}}),
    name_of);

TEST(AuthorNameRule, TellsTheCompanyRuleWhetherANameWasGiven) {
    EXPECT_TRUE(run_rule({19, {"     :AUTHOR NAME: A. Writer"}}).author_name_given);
    // The case starts with the flag set, so the rule must clear it and not merely leave it alone.
    // An empty author name is no error in itself; the company name rule reports it if that field
    // is empty as well.
    const RuleResult empty = run_rule({19, {"     :AUTHOR NAME:"}, true});
    EXPECT_FALSE(empty.author_name_given);
    EXPECT_TRUE(empty.errors.empty());
}

}  // namespace
}  // namespace pdrchk::testing
