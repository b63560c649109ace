// What pdrlint finds in a description: every line fault at once, one finding per fault of the
// layout at its own line, and a verdict that is pdrchk.exe's on every input.
#include "lint/lint_description.h"

#include <gtest/gtest.h>

#include <random>

#include "checks/advice_checks.h"
#include "checks/field_table.h"
#include "lint/fixes.h"
#include "support/description.h"
#include "support/mutation.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

using lint::LintResult;

bool pdrchk_passes(const std::string& bytes, bool stamped);

LintResult lint(const std::string& bytes) {
    return lint::lint_description(load_lines_leniently(bytes, max_file_lines()),
                                  {"README.PDR", std::nullopt, "README.PDR"});
}

// "PDR101@11" for each finding: the code and the line, in order.
std::vector<std::string> codes_and_lines(const LintResult& result) {
    std::vector<std::string> found;
    for (const LintFinding& finding : result.findings) {
        found.push_back(std::string(code_id(finding.code)) + "@" + std::to_string(finding.line));
    }
    return found;
}

std::string long_line(std::size_t length) {
    return "     " + std::string(length - 5, 'x');
}

TEST(LintDescription, EveryLineFaultAtOnceWithItsColumn) {
    std::string bytes = Description().set(3, {":COPYRIGHT: Free", long_line(81)}).bytes();
    const std::string fax = "     :AUTHOR FAX:\r\n";
    bytes.replace(bytes.find(fax), fax.size(), fax + "   x\r\n");  // line 50
    const LintResult result = lint(bytes);
    const std::vector<std::string> found = codes_and_lines(result);
    EXPECT_EQ(std::count(found.begin(), found.end(), "PDR101@6"), 1)
        << ::testing::PrintToString(found);
    EXPECT_EQ(std::count(found.begin(), found.end(), "PDR102@50"), 1)
        << ::testing::PrintToString(found);
    for (const LintFinding& finding : result.findings) {
        if (finding.code == FindingCode::line_too_long) {
            EXPECT_EQ(finding.column, 76);
        }
        if (finding.code == FindingCode::bad_margin) {
            EXPECT_EQ(finding.column, 4);
        }
    }
}

struct LayoutRow {
    const char* name;
    std::string bytes;
    std::vector<std::string> findings;
};

void PrintTo(const LayoutRow& row, std::ostream* out) {
    *out << row.name;
}

class LayoutFault : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(LayoutFault, GivesOneFindingAtItsOwnLine) {
    const LayoutRow& row = GetParam();
    const LintResult result = lint(row.bytes);
    EXPECT_EQ(codes_and_lines(result), row.findings);
}

std::string with_line_inserted(std::string bytes, std::size_t before_line, std::string line) {
    std::size_t at = 0;
    for (std::size_t n = 1; n < before_line; ++n) {
        at = bytes.find("\r\n", at) + 2;
    }
    return bytes.insert(at, line + "\r\n");
}

std::string with_line_removed(std::string bytes, std::size_t line) {
    std::size_t at = 0;
    for (std::size_t n = 1; n < line; ++n) {
        at = bytes.find("\r\n", at) + 2;
    }
    return bytes.erase(at, bytes.find("\r\n", at) + 2 - at);
}

INSTANTIATE_TEST_SUITE_P(
    Walk, LayoutFault,
    ::testing::Values(
        LayoutRow{
            "ExtraEmptyLine", with_line_inserted(Description().bytes(), 48, ""), {"PDR205@48"}},
        LayoutRow{"MissingEmptyLine", with_line_removed(Description().bytes(), 49), {"PDR202@49"}},
        LayoutRow{"MissingEmptyLineAfterTheFileList",
                  with_line_removed(Description().bytes(), 37),
                  {"PDR202@37"}},
        LayoutRow{"MissingEmptyLineAfterABlock",
                  with_line_removed(Description().bytes(), 28),
                  {"PDR202@28"}},
        LayoutRow{"RepeatedField",
                  with_line_inserted(with_line_inserted(Description().bytes(), 5, ""), 5,
                                     "     :VERSION: 2.0"),
                  {"PDR201@5"}},
        LayoutRow{"MissingField",
                  with_line_removed(with_line_removed(Description().bytes(), 33), 33),
                  {"PDR206@33"}},
        LayoutRow{
            "TitleInLowerCase", Description().set(17, {":keywords: test"}).bytes(), {"PDR207@33"}},
        LayoutRow{"ParagraphBreakInABlock",
                  Description()
                      .set(14, {":LONG DESCRIPTION:", "A first paragraph.", "", "A second one."})
                      .bytes(),
                  {"PDR210@" + std::to_string(Description().title_line(14) + 2)}},
        LayoutRow{"ParagraphBreakOnTheTitleLinesValue",
                  Description()
                      .set(16, {":STARTUP INSTRUCTIONS: Type GO.", "", "Then press a key."})
                      .bytes(),
                  {"PDR210@" + std::to_string(Description().title_line(16) + 1)}},
        LayoutRow{"SpacesInAClosingLine",
                  with_line_inserted(with_line_removed(Description().bytes(), 49), 49, "     "),
                  {"PDR202@50"}}),
    [](const ::testing::TestParamInfo<LayoutRow>& row) { return std::string(row.param.name); });

TEST(LintDescription, BlankClosingLineIsTheOneAFixMayEmpty) {
    const std::string bytes =
        with_line_inserted(with_line_removed(Description().bytes(), 49), 49, "     ");
    const LintResult result = lint(bytes);
    std::size_t line_49 = 0;
    for (int line = 1; line < 49; ++line) {
        line_49 = bytes.find("\r\n", line_49) + 2;
    }
    ASSERT_EQ(result.findings.size(), 1U);
    // The fix empties line 49, by its bytes: the five spaces, not the line end.
    EXPECT_EQ(result.findings.front().fixes, (std::vector<ByteEdit>{{line_49, 5, {}}}));
    EXPECT_EQ(result.findings.front().notes,
              (std::vector<std::string>{
                  "the line holds 5 spaces; an empty line must hold nothing; run pdrlint --fix"}));
}

// A closing line that holds a tab is emptied by the fix all the same.
TEST(LintDescription, ClosingLineWithATabIsOneAFixMayEmpty) {
    const std::string bytes =
        with_line_inserted(with_line_removed(Description().bytes(), 49), 49, "  \t ");
    const LintResult result = lint(bytes);
    const lint::SettledFix fixed =
        lint::fix_until_settled(bytes, result, {"README.PDR", std::nullopt, "README.PDR"});
    EXPECT_EQ(fixed.fix.bytes, Description().bytes());
    EXPECT_EQ(fixed.after.verdict.errors, 0);
}

// A closing line of NULs trims to nothing for the walk, but the fix empties only spaces and
// tabs: no finding offers an edit that the fix would not make.
TEST(LintDescription, ClosingLineOfNulsOffersNoFix) {
    const std::string bytes =
        with_line_inserted(with_line_removed(Description().bytes(), 49), 49, std::string(3, '\0'));
    const LintResult result = lint(bytes);
    ASSERT_FALSE(result.findings.empty());
    for (const LintFinding& finding : result.findings) {
        EXPECT_TRUE(finding.fixes.empty()) << code_id(finding.code) << "@" << finding.line;
    }
}

TEST(LintDescription, WarningsThatNeverFailTheFile) {
    struct Row {
        const char* name;
        std::string bytes;
        std::string finding;
    };
    const Row rows[] = {
        {"PartAboveTotal", Description().set(7, {":PART NUMBER: 3"}).bytes(), "PDR501@13"},
        {"HeaderRow",
         Description()
             .set(18, {":FILES ON THIS DISK AND DESCRIPTION:", "FILENAME.EXT DESCRIPTION"})
             .bytes(),
         "PDR502@36"},
        {"DataBehindCtrlZ",
         Description().bytes() + "\x1a"
                                 "old",
         "PDR107@67"},
    };
    for (const Row& row : rows) {
        const LintResult result = lint(row.bytes);
        EXPECT_EQ(codes_and_lines(result), std::vector<std::string>{row.finding}) << row.name;
        EXPECT_EQ(result.verdict.errors, 0) << row.name;
    }
}

// The folder's unlisted names are named up to the cap, then counted in one finding.
TEST(LintDescription, UnlistedNamesPastTheCapAreOneFindingWithTheCount) {
    std::vector<std::string> folder = {"TESTPROG.EXE"};
    for (int n = 0; n < 150; ++n) {
        folder.push_back("EXTRA" + std::to_string(n) + ".DAT");
    }
    const LintResult result =
        lint::lint_description(load_lines_leniently(Description().bytes(), max_file_lines()),
                               {"README.PDR", folder, "README.PDR"});
    std::vector<std::string> notes;
    for (const LintFinding& finding : result.findings) {
        if (finding.code == FindingCode::file_not_listed) {
            notes.push_back(finding.notes.front());
        }
    }
    ASSERT_EQ(notes.size(), kMaxUnlistedFindings + 1);
    EXPECT_EQ(notes.front(), "\"EXTRA0.DAT\" is in the folder but not in the list");
    EXPECT_EQ(notes.back(), "and 50 more files are in the folder but not in the list");
    EXPECT_EQ(result.verdict.errors, 0);
}

// One line may follow the last field's closing empty line (line 67); from the second on, one
// PDR209 names the first line too many, and pdrchk.exe fails the file too.
TEST(LintDescription, MoreThanOneLineAfterTheLastFieldIsOneFinding) {
    struct Row {
        std::vector<std::string> trailing;
        std::vector<std::string> findings;
    };
    const Row rows[] = {
        {{}, {}},
        {{"     one"}, {}},
        {{""}, {}},
        {{"     one", "     two"}, {"PDR209@69"}},
        {{"", ""}, {"PDR209@69"}},
        {{"     one", "     two", "     three"}, {"PDR209@69"}},
    };
    for (const Row& row : rows) {
        const std::string bytes = Description().trailing(row.trailing).bytes();
        const LintResult result = lint(bytes);
        const std::string shown = ::testing::PrintToString(row.trailing);
        EXPECT_EQ(codes_and_lines(result), row.findings) << shown;
        EXPECT_EQ(result.verdict.errors, static_cast<int>(row.findings.size())) << shown;
        EXPECT_EQ(pdrchk_passes(bytes, false), row.findings.empty()) << shown;
    }
}

TEST(LintDescription, WhatPdrchkPrintsIsNotedOnTheFaultItStandsFor) {
    // An extra empty line after field 3: pdrchk.exe reports the format error at the end.
    const LintResult result =
        lint(with_line_inserted(Description().set(2, {":VERSION:"}).bytes(), 6, ""));
    ASSERT_EQ(codes_and_lines(result), (std::vector<std::string>{"PDR302@3", "PDR205@7"}));
    EXPECT_TRUE(result.findings[0].notes.empty());
    EXPECT_EQ(result.findings[1].notes,
              std::vector<std::string>{
                  "pdrchk.exe prints: \"PDRCHK detected invalid README.PDR format\""});
}

TEST(LintDescription, StampThatNoLongerVerifiesIsAnErrorWithTheWayOut) {
    Session session(Description().bytes());
    session.run();
    std::string stamped = session.file();
    stamped.replace(stamped.find("TESTPROG"), 8, "TESTPROGRAM");  // a value's length changes
    const LintResult result = lint(stamped);
    ASSERT_EQ(result.verdict.errors, 1);
    EXPECT_EQ(code_id(result.findings.front().code), "PDR402");
    EXPECT_EQ(result.findings.front().notes.front(),
              "edited after stamping: delete the three stamp lines and run pdrchk.exe");
}

TEST(LintDescription, StampThatVerifiesIsNamedInTheVerdict) {
    Session session(Description().bytes());
    session.run();
    const LintResult result = lint(session.file());
    EXPECT_EQ(result.verdict.errors, 0);
    EXPECT_TRUE(result.verdict.stamp_verifies);
    EXPECT_EQ(result.verdict.verification_id, kValidId);
}

// pdrchk.exe's verdict on the bytes: a normal run on an unstamped copy, or V on a stamped one.
bool pdrchk_passes(const std::string& bytes, bool stamped) {
    Session session(bytes);
    const std::string out = session.run(stamped ? "V" : "");
    return out.find("PDRCHK successfuly verified") != std::string::npos;
}

// The bytes with each CR LF made `end`, built anew (MinGW's GCC warns of a replace in place).
std::string with_line_ends(std::string_view bytes, std::string_view end) {
    std::string converted;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t stop = std::min(bytes.find("\r\n", at), bytes.size());
        converted += bytes.substr(at, stop - at);
        if (stop < bytes.size()) {
            converted += end;
        }
        at = stop + 2;
    }
    return converted;
}

// A file saved with LF or CR line ends: one finding at line 1 that names them and the lines
// they make, then every other fault at the line it has once converted, the first one noting
// it; the verdict stays pdrchk.exe's.
TEST(LintDescription, LineEndsOtherThanCrLfAreOneFindingAndTheTextIsCheckedAsConverted) {
    const std::string crlf =
        Description().set(2, {":VERSION:"}).set(29, {":SUGGESTED BBS NAME: ABCDEFGH.ZIP"}).bytes();
    const LintResult as_crlf = lint(crlf);
    const auto lines = static_cast<std::size_t>(std::count(crlf.begin(), crlf.end(), '\n'));
    struct Row {
        std::string_view end;
        std::string tally;
        Severity severity;
    };
    for (const Row& row : {Row{"\n", "LF", Severity::error}, Row{"\r", "CR", Severity::warning}}) {
        const LintResult result = lint(with_line_ends(crlf, row.end));
        std::vector<std::string> expected = codes_and_lines(as_crlf);
        expected.insert(expected.begin(), "PDR105@1");
        EXPECT_EQ(codes_and_lines(result), expected) << row.tally;
        const LintFinding& ends = result.findings.front();
        EXPECT_EQ(ends.message, "the line ends are not CR LF: " + std::to_string(lines) + " " +
                                    row.tally + "; " + std::to_string(lines) +
                                    " lines once converted to CR LF");
        EXPECT_EQ(ends.severity, row.severity);
        EXPECT_EQ(result.verdict.errors, as_crlf.verdict.errors + (row.tally == "LF" ? 1 : 0));
    }
    const LintResult lf = lint(with_line_ends(crlf, "\n"));
    const std::vector<std::string>& notes = lf.findings[1].notes;
    EXPECT_NE(std::find_if(notes.begin(), notes.end(),
                           [](const std::string& n) { return n.starts_with("line numbers are"); }),
              notes.end());
}

// Every code's message, filled every way a finding can fill it, holds no token: no "{title}",
// no "<title>", no "{n}" or "{m}".
TEST(FindingMessage, NoPlaceholderReachesTheOutput) {
    const Finding fillings[] = {
        {FindingCode::line_too_long, 1},                 // nothing known
        {FindingCode::line_too_long, 7, 0, 12},          // a number that names a field
        {FindingCode::line_too_long, 7, 0, 2030},        // a limit that names no field
        {FindingCode::line_too_long, 7, 0, 40, 41, 12},  // a limit, a measure, a field
        {FindingCode::line_too_long, 7, 0, 0, 0, 33},    // a field only
    };
    for (auto code = 0; code <= static_cast<int>(kLastFindingCode); ++code) {
        for (Finding finding : fillings) {
            finding.code = static_cast<FindingCode>(code);
            const std::string message = lint::finding_message(finding);
            EXPECT_FALSE(message.empty()) << code_id(finding.code);
            EXPECT_EQ(message.find_first_of("{}<>"), std::string::npos)
                << code_id(finding.code) << ": " << message;
        }
    }
}

struct MessageRow {
    const char* name;
    std::string bytes;
    FindingCode code;
    std::string message;
};

// Rows print by their name, not as bytes.
void PrintTo(const MessageRow& row, std::ostream* out) {
    *out << row.name;
}

class MeasuredMessage : public ::testing::TestWithParam<MessageRow> {};

TEST_P(MeasuredMessage, GivesTheValueAndTheLimitAndNamesTheField) {
    const MessageRow& row = GetParam();
    const LintResult result = lint(row.bytes);
    const auto found = std::find_if(result.findings.begin(), result.findings.end(),
                                    [&](const LintFinding& f) { return f.code == row.code; });
    ASSERT_NE(found, result.findings.end()) << ::testing::PrintToString(codes_and_lines(result));
    EXPECT_EQ(found->message, row.message);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MeasuredMessage,
    ::testing::Values(
        MessageRow{"OneLineDescription",
                   Description().set(12, {":1 LINE DESCRIPTION: " + std::string(41, 'x')}).bytes(),
                   FindingCode::one_line_too_long,
                   "the 1-line description is longer than 40 characters or goes on to a second "
                   "line: 41 characters, at most 40"},
        MessageRow{"BbsNameBeforeTheDot",
                   Description().set(27, {":SUGGESTED BBS NAME: ABCDEFGHI.ZIP"}).bytes(),
                   FindingCode::invalid_bbs_name,
                   "the BBS name must be a DOS file name with at most 7 characters before the "
                   "dot: 9 characters before the dot, at most 7"},
        MessageRow{"DistributionNamesItsTitle",
                   Description()
                       .set(29, {":GENERAL DESCRIPTION/AUTHORIZATION INFO:", "Free to share."})
                       .bytes(),
                   FindingCode::distribution_required,
                   ":GENERAL DESCRIPTION/AUTHORIZATION INFO: needs its value on the title line"},
        MessageRow{"SpaceAfterTheTitle", Description().set(2, {":VERSION:1.0"}).bytes(),
                   FindingCode::space_required, "a space is required after the title :VERSION:"},
        MessageRow{"EmptyFile", "", FindingCode::invalid_title,
                   "expected the title :PROGRAM NAME:"}),
    [](const ::testing::TestParamInfo<MessageRow>& row) { return std::string(row.param.name); });

// The same verdict on every input: an error exactly when pdrchk.exe does not pass the file.
TEST(LintVerdict, AgreesWithPdrchkOnMutationsOfADescription) {
    Session stamping(Description().bytes());
    stamping.run();
    const std::vector<std::string> seeds{Description().bytes(), stamping.file(),
                                         passing_description(300)};
    std::mt19937 random(20261222);
    int disagreements = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = seeds[static_cast<std::size_t>(round) % seeds.size()];
        bytes = mutated(std::move(bytes), random);
        const LintResult result = lint(bytes);
        const bool passes = pdrchk_passes(bytes, result.stamped);
        if ((result.verdict.errors == 0) != passes) {
            ++disagreements;
            ADD_FAILURE() << "round " << round << ": pdrlint " << result.verdict.errors
                          << " errors, pdrchk.exe " << (passes ? "passes" : "fails") << "\n"
                          << ::testing::PrintToString(codes_and_lines(result));
            if (disagreements > 5) {
                return;
            }
        }
    }
}

// A fix is refused only when it leaves more errors than the text split at every line end has:
// the faults that LF line ends hid never count against it, and a refusal names the fix and the
// error it would cause.
TEST(FixRefusal, ComparesLikeWithLikeAndNamesTheFixAndTheFault) {
    const lint::LintOptions options{"README.PDR", std::nullopt, "README.PDR"};
    const std::string hidden = lf_only(Description().set(2, {":VERSION:"}).bytes());
    const lint::SettledFix mended = lint::fix_until_settled(hidden, lint(hidden), options);
    EXPECT_EQ(mended.after.verdict.errors, 1);  // the empty version, hidden by the LF line ends
    EXPECT_EQ(lint::refusal_of(hidden, mended, options), std::nullopt);

    const std::string clean = lf_only(Description().bytes());
    const std::string worse = Description().set(2, {":VERSION:"}).bytes();
    const lint::SettledFix harmful{
        {worse, {{lint::FixKind::line_ends, 67}, {lint::FixKind::margin_tabs, 1}}}, lint(worse)};
    EXPECT_EQ(lint::refusal_of(clean, harmful, options),
              "not fixed: margins of tabs and spaces made the five-space margin: it would cause "
              "PDR302 at line 3 (the version is required); only the line ends are converted");
}

// One --fix reaches the fixed point: fixing its output changes nothing, and a lint of it finds
// nothing that a fix would mend; and the verdict after the fix is still pdrchk.exe's.
TEST(FixProperty, OneRunReachesTheFixedPointOnMutationsOfADescription) {
    const std::vector<std::string> seeds{Description().bytes(), lf_only(Description().bytes()),
                                         passing_description(300)};
    const lint::LintOptions options{"README.PDR", std::nullopt, "README.PDR"};
    std::mt19937 random(20261224);
    int failures = 0;
    for (int round = 0; round < 2000 && failures <= 5; ++round) {
        const std::string bytes =
            mutated(seeds[static_cast<std::size_t>(round) % seeds.size()], random);
        const LintResult before = lint(bytes);
        if (before.stamped) {
            continue;  // a stamped file is never fixed
        }
        const lint::SettledFix once = lint::fix_until_settled(bytes, before, options);
        const lint::FixResult again =
            lint::fix_description(once.fix.bytes, lint::fixes_of(once.after.findings));
        const bool fixable_left =
            std::any_of(once.after.findings.begin(), once.after.findings.end(),
                        [](const LintFinding& f) { return !f.fixes.empty(); });
        const bool agrees =
            (once.after.verdict.errors == 0) == pdrchk_passes(once.fix.bytes, once.after.stamped);
        if (again.changed() || fixable_left || !agrees) {
            ++failures;
            ADD_FAILURE() << "round " << round << ": changed again " << again.changed()
                          << ", fixable left " << fixable_left << ", verdict agrees " << agrees
                          << "\n"
                          << ::testing::PrintToString(codes_and_lines(once.after)) << "\n"
                          << ::testing::PrintToString(bytes) << "\n"
                          << ::testing::PrintToString(once.fix.bytes);
        }
    }
}

}  // namespace
}  // namespace pdrchk::testing
