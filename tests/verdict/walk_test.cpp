// The field walk: where the cursor goes, what reaches line_total, and the layout findings.
#include "verdict/walk.h"

#include <gtest/gtest.h>

#include "checks/field_table.h"
#include "verdict/judgement.h"
#include "verdict/locate.h"
#include "verdict/recovering_walk.h"

#include "pdrchk/ending.h"
#include "support/description.h"
#include "support/rule_probe.h"

namespace pdrchk::testing {
namespace {

using Lines = std::vector<std::string>;

struct Walked {
    Lines errors;
    std::optional<Ending> ending;
    // The ending's lines; a marker line when the run would have gone on.
    std::vector<std::string> ending_lines() const {
        return ending ? ending->lines : std::vector<std::string>{"(no ending)"};
    }
    std::int16_t walk_end = 0;
    std::int16_t value_total = 0;
    std::int32_t line_total = 0;
};

// The walk's result, its findings in pdrchk.exe's words.
Walked walk(const Lines& lines) {
    const LineStore store = line_store_of(lines);
    const WalkResult result = walk_fields(store);
    Walked walked;
    if (result.fatal) {
        walked.ending = finding_ending(*result.fatal, {});
    }
    walked.errors = findings_ending(result.findings, {}).lines;
    walked.walk_end = result.walk_end;
    walked.value_total = result.totals.value_total;
    walked.line_total = result.totals.line_total;
    return walked;
}

TEST(Walk, ValidDescriptionTotals) {
    const Walked walked = walk(Description().lines());
    EXPECT_TRUE(walked.errors.empty());
    EXPECT_FALSE(walked.ending.has_value());
    // 33 fields of one line, one file list entry, 33 empty lines.
    EXPECT_EQ(walked.walk_end, 67);
    // The values' lengths, 153, and the file list entry's 24.
    EXPECT_EQ(walked.value_total, 177);
    // Every title line's stored length (1044), one for the file list entry, and the block
    // lengths of fields 13 to 16, 21 and 29 (9 + 9 + 7 + 6 + 9 + 11), whose title lines are
    // counted by the walk too.
    EXPECT_EQ(walked.line_total, 1044 + 1 + 51);
}

TEST(Walk, PassesOverFurtherLinesAndCountsThem) {
    const Walked plain = walk(Description().lines());
    const Walked extra =
        walk(Description().set(2, {":VERSION: 1.0", "more text", "    spaces only"}).lines());
    EXPECT_TRUE(extra.errors.empty());
    EXPECT_EQ(extra.walk_end, plain.walk_end + 2);
    EXPECT_EQ(extra.line_total, plain.line_total + 14 + 20);
    EXPECT_EQ(extra.value_total, plain.value_total);
}

TEST(Walk, LineOfSpacesDoesNotCloseAField) {
    const Description d =
        Description().set_raw(2, {margined(":VERSION: 1.0"), "     ", margined(":COPYRIGHT:")});
    const Walked walked = walk(d.lines());
    EXPECT_EQ(walked.errors.front(), "Empty line required between fields at 5");
}

TEST(Walk, MissingEmptyLineGivesOneFinding) {
    // VERSION is followed directly by the COPYRIGHT line; that line is taken as field 3's title.
    Description d;
    d.set(2, {":VERSION: 1.0", ":COPYRIGHT: Free"}).set_raw(3, {});
    Lines lines = d.lines();
    // Drop the empty line that set_raw left for field 3.
    lines.erase(lines.begin() + d.title_line(3) - 1);
    const Walked walked = walk(lines);
    EXPECT_EQ(walked.errors, Lines{"Empty line required between fields at 4"});
    EXPECT_EQ(walked.walk_end, 66);
}

TEST(Walk, TitleIndentedFurtherPasses) {
    const Walked walked = walk(Description().set_raw(2, {"       :VERSION: 1.0"}).lines());
    EXPECT_TRUE(walked.errors.empty());
}

TEST(Walk, WrongTitlesAreReportedAndTheRuleStillRuns) {
    const Walked walked =
        walk(Description().set(2, {":version: 1.0"}).set(9, {":CATEGORIES:"}).lines());
    EXPECT_EQ(walked.errors,
              (Lines{"Invalid Field Title on Line 3", "Invalid Field Title on Line 17",
                     "Space required after title in line 17"}));
}

TEST(Walk, TwoEmptyLinesMakeTheSecondATitleLine) {
    Description d;
    d.set_raw(2, {margined(":VERSION: 1.0"), ""});
    const Walked walked = walk(d.lines());
    EXPECT_EQ(walked.errors.front(), "Invalid Field Title on Line 5");
}

TEST(Walk, FileEndingInsideAFieldIsFatal) {
    Lines lines = Description().lines();
    lines.pop_back();  // the empty line after field 33
    const Walked walked = walk(lines);
    ASSERT_TRUE(walked.ending.has_value());
    EXPECT_EQ(walked.ending_lines(),
              (Lines{"PDRCHK detected invalid README.PDR format",
                     "Please order your copy of READPDR.FMT to get a corrected layout",
                     "Error occurred at line 67"}));
}

// The recovering walk tells where it found each field's title, also past a missing field.
TEST(RecoveringWalk, GivesEachFieldsTitleLine) {
    const Description description;
    const LineStore lines = line_store_of(description.lines());
    const lint::RecoveredWalk walked = lint::walk_recovering(lines);
    for (std::int16_t field = 1; field <= kFieldCount; ++field) {
        EXPECT_EQ(walked.title_lines[static_cast<std::size_t>(field)],
                  description.title_line(field))
            << "field " << field;
    }
    std::vector<std::string> without_field_2 = description.lines();
    const auto first = without_field_2.begin() + description.title_line(2) - 1;
    without_field_2.erase(first, without_field_2.begin() + description.title_line(3) - 1);
    const lint::RecoveredWalk gap = lint::walk_recovering(line_store_of(without_field_2));
    EXPECT_EQ(gap.title_lines[2], 0);
    EXPECT_EQ(gap.title_lines[3], description.title_line(2));
}

// Both programs' verdict: V without a stamp and a layout the walk cannot follow stop before
// LOOP ENDS; the walk's notices travel with the verdict.
TEST(JudgeLines, StopsBeforeTheEndWhereTheWalkOrTheStampIsMissing) {
    const LineStore passing = line_store_of(Description().lines());
    const Judgement verify = judge_lines(passing, true, max_file_lines());
    EXPECT_EQ(verify.kind, Judgement::Kind::stopped);
    EXPECT_EQ(verify.failures, (std::vector<Finding>{{FindingCode::verification_failed, 0}}));
    EXPECT_EQ(judge_lines(passing, false, max_file_lines()).kind, Judgement::Kind::passes);
    std::vector<std::string> cut = Description().lines();
    cut.pop_back();  // the last field's closing empty line
    const Judgement lost = judge_lines(line_store_of(cut), false, max_file_lines());
    EXPECT_EQ(lost.kind, Judgement::Kind::stopped);
    EXPECT_EQ(lost.failures.front().code, FindingCode::invalid_format);
}

TEST(DescriptionName, IsReadmePdrInAnyCaseAndNothingElse) {
    const std::pair<const char*, bool> rows[] = {
        {"README.PDR", true},   {"readme.pdr", true},      {"ReadMe.Pdr", true},
        {"README.PDR ", false}, {"README.PD", false},      {"XREADME.PDR", false},
        {"README_PDR", false},  {"sub/README.PDR", false}, {"", false},
    };
    for (const auto& [name, is] : rows) {
        EXPECT_EQ(is_description_name(name), is) << name;
    }
}

}  // namespace
}  // namespace pdrchk::testing
