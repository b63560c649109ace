// The pure parts of choosing what a run shows: code lists, the selection, the configuration's
// bytes, the globs of folder entries, and the stamp's lines taken out.
#include <gtest/gtest.h>

#include "intake/config.h"
#include "intake/selection.h"
#include "intake/unstamp.h"
#include "support/description.h"
#include "support/row_name.h"
#include "support/session.h"

namespace pdrchk::lint {
namespace {

using Prefixes = std::vector<std::string>;

// A list as typed and what parsing it should give. An empty unknown means that every entry matched
// some code; otherwise it holds the first that did not, and prefixes is left unchecked.
struct CodeListRow {
    const char* name;
    std::string_view text;
    Prefixes prefixes;
    std::string unknown;
};

// Rows print by their name, not as bytes.
void PrintTo(const CodeListRow& row, std::ostream* out) {
    *out << row.name;
}

class CodeLists : public ::testing::TestWithParam<CodeListRow> {};

TEST_P(CodeLists, GiveUpperCasePrefixesOrTheFirstEntryMatchingNoCode) {
    const CodeListRow& row = GetParam();
    const CodeList list = parse_code_list(row.text);
    EXPECT_EQ(list.unknown, row.unknown);
    // With an unknown entry the prefixes are not compared, so the test leaves open what the list
    // holds in that case.
    if (row.unknown.empty()) {
        EXPECT_EQ(list.prefixes, row.prefixes);
    }
}

// An entry has to be the beginning of some code, so PDR5 names a group and PDR1019 nothing,
// although PDR101 is a code. Blanks and empty entries drop out: " PDR1 ,, PDR302," gives two
// prefixes. ALL is kept as a prefix of its own.
INSTANTIATE_TEST_SUITE_P(
    Selection, CodeLists,
    ::testing::Values(CodeListRow{"OneCode", "PDR101", {"PDR101"}, ""},
                      CodeListRow{"LowerCaseGroup", "pdr5", {"PDR5"}, ""},
                      CodeListRow{
                          "BlanksAndEmptyEntries", " PDR1 ,, PDR302,", {"PDR1", "PDR302"}, ""},
                      CodeListRow{"Everything", "all", {"ALL"}, ""},
                      CodeListRow{"Nothing", "", {}, ""},
                      CodeListRow{"NoSuchGroup", "PDR1,PDR9", {}, "PDR9"},
                      CodeListRow{"NoSuchCode", "PDR1019", {}, "PDR1019"},
                      CodeListRow{"NotACode", "E501", {}, "E501"}),
    RowName());

// File and line are fixed because the rows below tell findings apart by code and severity alone.
LintFinding finding(FindingCode code, Severity severity) {
    LintFinding made;
    made.file = "README.PDR";
    made.line = 3;
    made.code = code;
    made.severity = severity;
    return made;
}

TEST(Selection, SelectThenIgnoreAndWhatWasHiddenIsCountedBySeverity) {
    // Two errors and one warning; the verdict built in the loop has to carry the same counts, or
    // the subtraction there no longer fits.
    const std::vector<LintFinding> findings = {
        finding(FindingCode::line_too_long, Severity::error),
        finding(FindingCode::version_required, Severity::error),
        finding(FindingCode::file_not_listed, Severity::warning),
    };
    struct Row {
        CodeSelection selection;
        std::vector<std::string> shown;
        // Despite the name, this also counts errors hidden because select did not name them, not
        // only those that ignore took out.
        int ignored_errors;
        int ignored_warnings;
    };
    // No select at all shows everything, while an empty select shows nothing and hides 2 errors
    // and 1 warning. Selecting PDR3 keeps PDR302 and hides one error and the warning. In the
    // fourth row ignore wins over ALL: PDR1 takes out PDR101 and PDR30 takes out PDR302, so 2
    // errors are hidden.
    const Row rows[] = {
        {{}, {"PDR101", "PDR302", std::string(code_id(FindingCode::file_not_listed))}, 0, 0},
        {{Prefixes{"PDR3"}, {}}, {"PDR302"}, 1, 1},
        {{std::nullopt, {"PDR5"}}, {"PDR101", "PDR302"}, 0, 1},
        {{Prefixes{"ALL"}, {"PDR1", "PDR30"}},
         {std::string(code_id(FindingCode::file_not_listed))},
         2,
         0},
        {{Prefixes{}, {}}, {}, 2, 1},
    };
    for (const Row& row : rows) {
        const SelectedFindings selected = select_findings(findings, row.selection);
        std::vector<std::string> shown;
        for (const LintFinding& kept : selected.shown) {
            shown.emplace_back(code_id(kept.code));
        }
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(selected.ignored_errors, row.ignored_errors);
        EXPECT_EQ(selected.ignored_warnings, row.ignored_warnings);
        FileVerdict verdict;
        verdict.errors = 2;
        verdict.warnings = 1;
        // The counts shown are the verdict's less what was hidden: for PDR3 alone, 2 - 1 = 1 error
        // and 1 - 1 = 0 warnings.
        const FileVerdict counted = shown_verdict(verdict, selected);
        EXPECT_EQ(counted.errors, 2 - row.ignored_errors);
        EXPECT_EQ(counted.warnings, 1 - row.ignored_warnings);
    }
}

// For select and ignore, nullopt means that the key is not in the file. That must stay distinct
// from an empty list, because an empty select hides every finding. For exclude_files a missing key
// is just an empty list.
struct ConfigRow {
    const char* name;
    std::string_view bytes;
    std::optional<Prefixes> select;
    std::optional<Prefixes> ignore;
    Prefixes exclude_files;
};

// Rows print by their name, not as bytes.
void PrintTo(const ConfigRow& row, std::ostream* out) {
    *out << row.name;
}

class GoodConfigs : public ::testing::TestWithParam<ConfigRow> {};

TEST_P(GoodConfigs, GiveTheirKeys) {
    const ConfigRow& row = GetParam();
    const ConfigReading reading = parse_config(row.bytes, "pdrlint.toml");
    // Stops the test before config is dereferenced, and prints the parser's error as the reason.
    ASSERT_TRUE(reading.config) << reading.error;
    EXPECT_EQ(reading.config->select, row.select);
    EXPECT_EQ(reading.config->ignore, row.ignore);
    EXPECT_EQ(reading.config->exclude_files, row.exclude_files);
}

// Codes come back in upper case, globs as written. A string with commas does for a list of codes,
// and a CRLF line end is accepted.
INSTANTIATE_TEST_SUITE_P(
    Config, GoodConfigs,
    ::testing::Values(ConfigRow{"Empty", "", std::nullopt, std::nullopt, {}},
                      ConfigRow{
                          "Lists",
                          "# what we hear\nselect = [\"pdr1\", \"PDR3\"]\nignore = [\"PDR503\"]\n"
                          "exclude-files = [\"*.txt\", \"NOTES?\"]\n",
                          Prefixes{"PDR1", "PDR3"},
                          Prefixes{"PDR503"},
                          {"*.txt", "NOTES?"}},
                      ConfigRow{"CommaListInAString",
                                "ignore = \"PDR5, PDR105\"\r\n",
                                std::nullopt,
                                Prefixes{"PDR5", "PDR105"},
                                {}}),
    RowName());

// The error is only the beginning of the expected message, so a row can stop after the line number
// where the rest is the syntax error's own wording.
struct BadConfigRow {
    const char* name;
    std::string_view bytes;
    std::string error;
};

// Rows print by their name, not as bytes.
void PrintTo(const BadConfigRow& row, std::ostream* out) {
    *out << row.name;
}

class MalformedConfigs : public ::testing::TestWithParam<BadConfigRow> {};

TEST_P(MalformedConfigs, NameTheFileTheLineAndTheKey) {
    const BadConfigRow& row = GetParam();
    const ConfigReading reading = parse_config(row.bytes, "proj/pdrlint.toml");
    EXPECT_FALSE(reading.config);
    // Cuts the message to the row's length before comparing. A message shorter than that is taken
    // whole and fails the comparison.
    EXPECT_EQ(reading.error.substr(0, row.error.size()), row.error) << reading.error;
}

INSTANTIATE_TEST_SUITE_P(
    Config, MalformedConfigs,
    ::testing::Values(
        BadConfigRow{"UnknownCode", "select = [\"PDR1\"]\nignore = [\"PDR9\"]\n",
                     "proj/pdrlint.toml:2: ignore: no such code: PDR9"},
        BadConfigRow{"MisspeltKey", "\n\nselct = [\"PDR1\"]\n",
                     "proj/pdrlint.toml:3: selct: unknown key (the keys are select, ignore and "
                     "exclude-files)"},
        BadConfigRow{"NumberForCodes", "select = 5\n",
                     "proj/pdrlint.toml:1: select: expected a list of codes"},
        BadConfigRow{"NumberInTheList", "ignore = [\"PDR1\", 2]\n",
                     "proj/pdrlint.toml:1: ignore: expected a list of codes"},
        BadConfigRow{"StringForGlobs", "exclude-files = \"*.txt\"\n",
                     "proj/pdrlint.toml:1: exclude-files: expected a list of globs"},
        BadConfigRow{"TableForGlobs", "[exclude-files]\nx = 1\n",
                     "proj/pdrlint.toml:1: exclude-files: expected a list of globs"},
        BadConfigRow{"MissingComma", "select = [\"PDR1\"]\nignore = [\"PDR1\" \"PDR2\"]\n",
                     "proj/pdrlint.toml:2:"},
        BadConfigRow{"NotToml", "select: PDR1\n", "proj/pdrlint.toml:1:"}),
    RowName());

TEST(Globs, MatchAsShellsDoIgnoringCase) {
    struct Row {
        std::string_view glob;
        std::string_view name;
        bool matches;
    };
    // The glob has to cover the whole name: a*b*c fails on aXXbYY for want of the last c. A star
    // may stand for nothing, a question mark needs one character, a star also takes a leading dot,
    // and a bracket left open stands for itself.
    const Row rows[] = {
        {"*~", "README.PDR~", true},
        {"*~", "README.PDR", false},
        {"*.swp", ".README.PDR.swp", true},
        {"*.bak", "OLD.BAK", true},
        {"thumbs.db", "Thumbs.db", true},
        {"NOTES?", "NOTES1", true},
        {"NOTES?", "NOTES", false},
        {"[a-c]*.txt", "b1.TXT", true},
        {"[!a-c]*.txt", "b1.txt", false},
        {"[!a-c]*.txt", "out.txt", true},
        {"*", "", true},
        {"[", "[", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(glob_matches(row.glob, row.name), row.matches) << row.glob << " " << row.name;
    }
}

TEST(Globs, BuiltInExclusionsAreEditorsAndSystemsLeftoversAndTheConfiguration) {
    const Prefixes none;
    for (const std::string_view name :
         {"README.PDR~", ".README.PDR.swp", "README.swp", "OLD.BAK", ".editorconfig", "Thumbs.db",
          "desktop.ini", ".DS_Store", "pdrlint.toml", ".pdrlint.toml"}) {
        EXPECT_TRUE(is_excluded(name, none)) << name;
    }
    EXPECT_FALSE(is_excluded("TESTPROG.EXE", none));
    EXPECT_FALSE(is_excluded("out.txt", none));
    // The same name passed two lines above with no globs configured, so it is the configured glob
    // that excludes it, whatever the case of its letters.
    EXPECT_TRUE(is_excluded("out.txt", Prefixes{"*.TXT"}));
}

TEST(Unstamp, TakesOutExactlyTheStampsThreeLines) {
    const std::string original = testing::Description().bytes();
    testing::Session session(original);
    session.run();
    const std::string stamped = session.file();
    // Makes sure that the session really changed the file; without a stamp the round trip below
    // would have nothing to take out.
    ASSERT_NE(stamped, original);
    EXPECT_EQ(without_stamp(stamped), original);
    // A text without a stamp gives nullopt and not an unchanged copy, so a caller can tell that
    // there was nothing to remove.
    EXPECT_EQ(without_stamp(original), std::nullopt);
    // Data behind an early Ctrl-Z stays where it was, behind the text.
    testing::Session with_tail(original + "\x1A" + "kept");
    with_tail.run();
    EXPECT_EQ(without_stamp(with_tail.file()), original + "\x1A" + "kept");
}

}  // namespace
}  // namespace pdrchk::lint
