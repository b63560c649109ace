// The text, JSON and SARIF renderings of findings and of a file's verdict.
#include "format/output.h"

#include <gtest/gtest.h>

#include "support/row_name.h"

#include <map>
#include <nlohmann/json.hpp>

namespace pdrchk::lint {
namespace {

using Json = nlohmann::json;

// The base finding that nearly all rows start from. It sets neither a severity nor notes, so the
// "error" in the expected texts also fixes the default severity of a LintFinding.
LintFinding long_line() {
    LintFinding finding;
    finding.file = "README.PDR";
    finding.line = 31;
    // Columns count bytes from 1, so 76 is the first byte past a limit of 75. The end column is
    // exclusive: 76 to 82 covers the six bytes 76 through 81.
    finding.column = 76;
    finding.end_column = 82;
    finding.code = FindingCode::line_too_long;
    finding.message = "line is longer than 75 characters";
    return finding;
}

// Takes the finding by value, so the change is made to a copy and a row states only what differs
// from long_line(). The lambda must take a reference, or its edits are lost.
LintFinding with(LintFinding finding, auto change) {
    change(finding);
    return finding;
}

// --- text ------------------------------------------------------------------------------

struct TextRow {
    const char* name;
    LintFinding finding;
    bool color;
    // Only what the call itself adds; the test puts the "before" line in front.
    std::string text;
};

// Rows print by their name, not as bytes.
void PrintTo(const TextRow& row, std::ostream* out) {
    *out << row.name;
}

class TextFinding : public ::testing::TestWithParam<TextRow> {};

TEST_P(TextFinding, PrintsPositionSeverityMessageCodeAndNotes) {
    const TextRow& row = GetParam();
    // The string starts non-empty so that a rendering that assigns to it instead of appending
    // fails in every row.
    std::string out = "before\n";
    append_text_finding(out, row.finding, row.color);
    EXPECT_EQ(out, "before\n" + row.text);
}

// No row shows the end column, although each finding carries 82: the text form prints just the
// start of the range.
INSTANTIATE_TEST_SUITE_P(
    Output, TextFinding,
    ::testing::Values(
        TextRow{"LineAndColumn", long_line(), false,
                "README.PDR:31:76: error: line is longer than 75 characters [PDR101]\n"},
        TextRow{"Notes",
                with(long_line(),
                     [](LintFinding& f) {
                         // Each note gets a line of its own below the finding, in the order of the
                         // vector, indented by four spaces.
                         f.notes = {"first hint", "second hint"};
                     }),
                false,
                "README.PDR:31:76: error: line is longer than 75 characters [PDR101]\n"
                "    note: first hint\n"
                "    note: second hint\n"},
        TextRow{"LineWithoutColumn", with(long_line(), [](LintFinding& f) { f.column = 0; }), false,
                "README.PDR:31: error: line is longer than 75 characters [PDR101]\n"},
        TextRow{"WholeFile",
                with(long_line(),
                     [](LintFinding& f) {
                         f.line = 0;
                         f.message = "more than 307 lines";
                     }),
                false, "README.PDR: error: more than 307 lines [PDR101]\n"},
        TextRow{"Warning",
                with(long_line(),
                     [](LintFinding& f) {
                         f.severity = Severity::warning;
                         f.file = "sub/README.PDR";
                     }),
                false,
                "sub/README.PDR:31:76: warning: line is longer than 75 characters [PDR101]\n"},
        TextRow{"ControlBytesEscaped",
                with(long_line(),
                     [](LintFinding& f) {
                         // A raw CR or LF in a name would break the one-line form, and ESC [2J
                         // would clear a terminal. The control bytes become backslash escapes with
                         // upper-case hex; the printable "[2J" after the ESC stays as it is.
                         f.file = "a\r\nb\x1B[2J.PDR";
                         f.message = "tab\there";
                         f.notes = {"bell\x07"};
                     }),
                false,
                "a\\r\\nb\\x1B[2J.PDR:31:76: error: tab\\there [PDR101]\n"
                "    note: bell\\x07\n"},
        TextRow{"BytesThatAreNotUtf8AndC1ControlsEscaped",
                with(long_line(),
                     [](LintFinding& f) {
                         // Two different cases: FF can't occur in UTF-8 at all, while C2 9B is
                         // well-formed and encodes U+009B, a C1 control that some terminals read
                         // like ESC [. Both are written byte by byte, so checking for valid UTF-8
                         // alone is not enough.
                         f.file = "N\xFF\xC2\x9B.PDR";
                         // E9 announces a three-byte sequence, but a "t" follows, so only the E9
                         // is escaped and the "t" is kept. C3 A9 is a complete character and
                         // passes through unchanged.
                         f.message = "quote \xE9t\xC3\xA9";
                         // C2 85 is U+0085, another C1 control. The double quotes are left alone,
                         // because the text form has no quoting to protect.
                         f.notes = {"\"X\xC2\x85.DAT\" is in the folder but not in the list"};
                     }),
                false,
                "N\\xFF\\xC2\\x9B.PDR:31:76: error: quote \\xE9t\xC3\xA9 [PDR101]\n"
                "    note: \"X\\xC2\\x85.DAT\" is in the folder but not in the list\n"},
        TextRow{"NonAsciiKept", with(long_line(), [](LintFinding& f) { f.file = "R\xC3\xA9.PDR"; }),
                false, "R\xC3\xA9.PDR:31:76: error: line is longer than 75 characters [PDR101]\n"},
        TextRow{"ErrorInColour", with(long_line(), [](LintFinding& f) { f.notes = {"hint"}; }),
                true,
                "\x1b[1mREADME.PDR:31:76:\x1b[0m \x1b[1;31merror:\x1b[0m line is longer than 75 "
                "characters [PDR101]\n"
                "    \x1b[1;36mnote:\x1b[0m hint\n"},
        TextRow{"WarningInColour",
                with(long_line(), [](LintFinding& f) { f.severity = Severity::warning; }), true,
                "\x1b[1mREADME.PDR:31:76:\x1b[0m \x1b[1;35mwarning:\x1b[0m line is longer than "
                "75 characters [PDR101]\n"}),
    RowName());

struct ClosingRow {
    const char* name;
    FileVerdict verdict;
    // Without the line feed, which the test adds.
    std::string line;
};

// Rows print by their name, not as bytes.
void PrintTo(const ClosingRow& row, std::ostream* out) {
    *out << row.name;
}

class ClosingLine : public ::testing::TestWithParam<ClosingRow> {};

TEST_P(ClosingLine, CountsOrPassesOrNamesTheStamp) {
    const ClosingRow& row = GetParam();
    std::string out;
    // The count of ignored errors is left to its default here, and the "Passes" row shows that
    // this default reads as no ignored errors.
    append_text_closing(out, row.verdict, false);
    EXPECT_EQ(out, row.line + "\n");
}

// Leaves the stamp fields at their defaults, which the JSON summary test relies on: such a verdict
// prints as not stamped and with a null ID.
FileVerdict counted(std::string file, int errors, int warnings) {
    FileVerdict verdict;
    verdict.file = std::move(file);
    verdict.errors = errors;
    verdict.warnings = warnings;
    return verdict;
}

// Always carries an ID, even when the stamp does not verify, so a row can show that the ID is held
// back when there are errors.
FileVerdict stamped(int errors, int warnings, bool verifies) {
    FileVerdict verdict = counted("README.PDR", errors, warnings);
    verdict.stamped = true;
    verdict.verification_id = "PDRV0DD6";
    verdict.stamp_verifies = verifies;
    return verdict;
}

// Errors decide the form of the line. With one or more, only the counts are printed, even for a
// stamped file: stamped(1, 0, false) gives "1 error" and no ID. Without errors the line says that
// the file passes or names its stamp, and warnings are added to that. A count of zero is left out,
// and a count of one takes the singular.
INSTANTIATE_TEST_SUITE_P(
    Output, ClosingLine,
    ::testing::Values(ClosingRow{"ErrorsAndOneWarning", counted("README.PDR", 3, 1),
                                 "README.PDR: 3 errors, 1 warning"},
                      ClosingRow{"OneError", counted("README.PDR", 1, 0), "README.PDR: 1 error"},
                      ClosingRow{"ErrorsAndWarnings", counted("README.PDR", 2, 2),
                                 "README.PDR: 2 errors, 2 warnings"},
                      ClosingRow{"Passes", counted("README.PDR", 0, 0),
                                 "README.PDR: passes; pdrchk.exe will stamp it"},
                      ClosingRow{"PassesWithWarnings", counted("README.PDR", 0, 2),
                                 "README.PDR: passes with 2 warnings; pdrchk.exe will stamp it"},
                      ClosingRow{"Stamped", stamped(0, 0, true),
                                 "README.PDR: stamped, verification ID PDRV0DD6 verifies"},
                      ClosingRow{
                          "StampedWithAWarning", stamped(0, 1, true),
                          "README.PDR: stamped, verification ID PDRV0DD6 verifies; 1 warning"},
                      ClosingRow{"StampedWithErrors", stamped(1, 0, false), "README.PDR: 1 error"},
                      ClosingRow{"FileNameEscaped", counted("x\ny", 1, 0), "x\\ny: 1 error"}),
    RowName());

// The bold run includes the colon and ends before the space; the counts stay plain. The
// parameterized tests register as Output/ClosingLine, so this test does not clash with their
// fixture of the same name.
TEST(ClosingLine, ColourMakesTheFileBold) {
    std::string out;
    append_text_closing(out, counted("README.PDR", 1, 0), true);
    EXPECT_EQ(out, "\x1b[1mREADME.PDR:\x1b[0m 1 error\n");
}

TEST(Colour, ExplicitChoiceWinsAutomaticNeedsATerminalWithoutNoColor) {
    struct Row {
        ColorMode mode;
        bool terminal;
        bool no_color;
        bool expected;
    };
    // The automatic mode is listed with all four combinations of its two inputs, and only a
    // terminal without the no-color flag gives color. For the explicit modes the rows show that
    // neither input overrules the choice.
    const Row rows[] = {
        {ColorMode::always, false, false, true},    {ColorMode::always, false, true, true},
        {ColorMode::always, true, true, true},      {ColorMode::never, true, false, false},
        {ColorMode::never, false, false, false},    {ColorMode::automatic, true, false, true},
        {ColorMode::automatic, true, true, false},  {ColorMode::automatic, false, false, false},
        {ColorMode::automatic, false, true, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(use_color(row.mode, row.terminal, row.no_color), row.expected)
            << static_cast<int>(row.mode) << row.terminal << row.no_color;
    }
}

TEST(Colour, ParsesTheThreeModesOnly) {
    EXPECT_EQ(parse_color_mode("auto"), ColorMode::automatic);
    EXPECT_EQ(parse_color_mode("always"), ColorMode::always);
    EXPECT_EQ(parse_color_mode("never"), ColorMode::never);
    // Matching is case-sensitive, and an unknown word gives nullopt rather than a fallback mode,
    // so the caller can tell a typing error from a choice.
    EXPECT_EQ(parse_color_mode("Always"), std::nullopt);
    EXPECT_EQ(parse_color_mode(""), std::nullopt);
}

// --- JSON ------------------------------------------------------------------------------

TEST(JsonOutput, OneFindingOneLineWithNullForUnknownPositions) {
    std::string out;
    // The single note appears twice in the object: as "hint" and as an element of "notes". Its
    // inner quotes must come out escaped in both places.
    append_json_finding(out, with(long_line(), [](LintFinding& f) { f.notes = {"a \"b\""}; }));
    append_json_finding(out, with(long_line(), [](LintFinding& f) {
                            // In memory, 0 means unknown for line and column, while the end column
                            // is an optional. All three must become null, so that a reader never
                            // takes 0 for a position.
                            f.line = 0;
                            f.column = 0;
                            f.end_column.reset();
                            f.severity = Severity::warning;
                        }));
    // Compares the raw text instead of parsed objects, so the order of the keys, the lack of
    // spaces and the line feed after each object are fixed too.
    EXPECT_EQ(out,
              R"({"file":"README.PDR","line":31,"column":76,"end_column":82,"severity":"error",)"
              R"("code":"PDR101","message":"line is longer than 75 characters",)"
              R"("hint":"a \"b\"","notes":["a \"b\""]})"
              "\n"
              R"({"file":"README.PDR","line":null,"column":null,"end_column":null,)"
              R"("severity":"warning","code":"PDR101",)"
              R"("message":"line is longer than 75 characters","hint":null,"notes":[]})"
              "\n");
}

TEST(JsonOutput, ControlBytesAreEscapedAndBadUtf8IsReplaced) {
    std::string out;
    const LintFinding finding = with(long_line(), [](LintFinding& f) {
        // E9 is followed by a line feed, not by a continuation byte, so it is not valid UTF-8 and
        // becomes U+FFFD. The line feed is valid but must be escaped, or one finding would spread
        // over two lines.
        f.file = "caf\xE9\n.PDR";
        // A0 is a continuation byte with nothing before it and is replaced; E2 80 94 is a whole em
        // dash and survives.
        f.message = "byte \xA0 and \xE2\x80\x94";
    });
    // With its default settings nlohmann's dump() throws on invalid UTF-8, so writing through it
    // needs an error handler that replaces the bytes.
    ASSERT_NO_THROW(append_json_finding(out, finding));
    ASSERT_EQ(out.back(), '\n');
    EXPECT_EQ(out.find('\n'), out.size() - 1);  // the LF in the name is escaped
    const Json parsed = Json::parse(out);
    EXPECT_EQ(parsed["file"], "caf\xEF\xBF\xBD\n.PDR");
    EXPECT_EQ(parsed["message"], "byte \xEF\xBF\xBD and \xE2\x80\x94");
}

TEST(JsonOutput, SummaryCarriesCountsAndTheStamp) {
    std::string out;
    // The verdicts set no pass flag: "passes" follows from the errors, false for 3 and true for 0,
    // and the one warning has no say. Without a stamp the ID is null, but "stamp_verifies" is a
    // plain false.
    append_json_summary(out, counted("README.PDR", 3, 1));
    append_json_summary(out, stamped(0, 0, true));
    EXPECT_EQ(out, R"({"summary":true,"file":"README.PDR","errors":3,"warnings":1,"passes":false,)"
                   R"("stamped":false,"verification_id":null,"stamp_verifies":false})"
                   "\n"
                   R"({"summary":true,"file":"README.PDR","errors":0,"warnings":0,"passes":true,)"
                   R"("stamped":true,"verification_id":"PDRV0DD6","stamp_verifies":true})"
                   "\n");
}

// --- GitHub Actions ----------------------------------------------------------------------

TEST(GithubOutput, WorkflowCommandsWithTheirEscapesExactly) {
    struct Row {
        LintFinding finding;
        std::string command;
    };
    // File names and messages follow different escape rules. In a property such as file, the colon
    // and comma are separators and must be encoded; after the second "::" they are ordinary text,
    // and of the printable characters in these rows only the percent sign is encoded.
    const Row rows[] = {
        {long_line(),
         "::error file=README.PDR,line=31,col=76,endColumn=82,title=PDR101::line is longer than "
         "75 characters\n"},
        {with(long_line(),
              [](LintFinding& f) {
                  f.file = "a:b,c%.PDR";
                  // Without a column, endColumn goes too, although the finding still holds 82.
                  f.column = 0;
                  f.message = "100% sure: yes, really";
                  // A command must fit on one line, so each note is joined to the message by %0A,
                  // which GitHub turns back into a line break.
                  f.notes = {"first", "second"};
              }),
         "::error file=a%3Ab%2Cc%25.PDR,line=31,title=PDR101::100%25 sure: yes, "
         "really%0Anote: first%0Anote: second\n"},
        {with(long_line(),
              [](LintFinding& f) {
                  f.line = 0;
                  f.severity = Severity::warning;
                  f.code = FindingCode::file_not_listed;
                  // CR and LF from the message itself are shown as backslash escapes, not as
                  // %0D%0A. The line breaks that GitHub displays are thus those put in before
                  // notes.
                  f.message = "no line \r\n here";
              }),
         "::warning file=README.PDR,title=" + std::string(code_id(FindingCode::file_not_listed)) +
             "::no line \\r\\n here\n"},
    };
    for (const Row& row : rows) {
        std::string out;
        append_github_finding(out, row.finding);
        EXPECT_EQ(out, row.command);
    }
}

TEST(TextOutput, ClosingLineOfAFileWhoseErrorsWereIgnoredKeepsItsTruth) {
    struct Row {
        int errors;
        int warnings;
        int ignored;
        std::string line;
    };
    // Ignored errors don't count as errors, so the file passes the selection, but the line must
    // not promise a stamp. With an error left over, as in {1, 0, 2}, both counts are given and
    // nothing is said of passing. With nothing ignored the usual wording returns.
    const Row rows[] = {
        {0, 0, 1,
         "README.PDR: passes pdrlint's selection; pdrchk.exe would not stamp it: 1 "
         "ignored error\n"},
        {0, 2, 3,
         "README.PDR: passes pdrlint's selection with 2 warnings; pdrchk.exe would not "
         "stamp it: 3 ignored errors\n"},
        {1, 0, 2, "README.PDR: 1 error; 2 ignored errors\n"},
        {0, 1, 0, "README.PDR: passes with 1 warning; pdrchk.exe will stamp it\n"},
    };
    for (const Row& row : rows) {
        std::string out;
        append_text_closing(out, counted("README.PDR", row.errors, row.warnings), false,
                            row.ignored);
        EXPECT_EQ(out, row.line);
    }
}

// --- SARIF -----------------------------------------------------------------------------

struct ColumnRow {
    const char* name;
    std::string_view line;
    // Counted in bytes from 1; it may point into the middle of a character or past the end of the
    // line.
    int byte_column;
    int start;  // as a region's start
    int end;    // as its exclusive end
};

// Rows print by their name, not as bytes.
void PrintTo(const ColumnRow& row, std::ostream* out) {
    *out << row.name;
}

class Utf16Column : public ::testing::TestWithParam<ColumnRow> {};

TEST_P(Utf16Column, CountsCodeUnitsBeforeTheColumn) {
    const ColumnRow& row = GetParam();
    // The two edges differ only when the byte column lies inside a character. The start then moves
    // back to that character and the end moves past it, so a region never cuts a character in
    // half.
    EXPECT_EQ(utf16_column(row.line, row.byte_column, ColumnEdge::start), row.start);
    EXPECT_EQ(utf16_column(row.line, row.byte_column, ColumnEdge::exclusive_end), row.end);
}

// An em dash is three bytes but one code unit, so in "a", dash, "b" the "b" at byte 5 is at column
// 3. An emoji is four bytes and two units, so byte 2 inside it gives 1 as a start and 3 as an end.
// Invalid bytes count one each, and so do columns past the known bytes: "a" and C2 A0 fill bytes 1
// to 3, byte 4 is column 3, and byte 6 is column 5. The split literals keep the "b" from being
// read as a hex digit of \x94.
INSTANTIATE_TEST_SUITE_P(Output, Utf16Column,
                         ::testing::Values(ColumnRow{"Ascii", "     abc", 7, 7, 7},
                                           ColumnRow{"FirstColumn", "\xE2\x80\x94", 1, 1, 1},
                                           ColumnRow{"AfterEmDash",
                                                     "a\xE2\x80\x94"
                                                     "b",
                                                     5, 3, 3},
                                           ColumnRow{"InsideEmDash",
                                                     "a\xE2\x80\x94"
                                                     "b",
                                                     3, 2, 3},
                                           ColumnRow{"AfterEmoji", "\xF0\x9F\x98\x80x", 5, 3, 3},
                                           ColumnRow{"InsideEmoji", "\xF0\x9F\x98\x80x", 2, 1, 3},
                                           ColumnRow{"Latin1BytesCountOne", "\xE9\xA0x", 3, 3, 3},
                                           ColumnRow{"PastTheKnownBytes", "a\xC2\xA0", 6, 5, 5},
                                           ColumnRow{"UnknownLine", "", 76, 76, 76}),
                         RowName());

TEST(UriReference, KeepsSafeBytesAndEncodesTheRest) {
    // Bytes with a meaning in a URI are encoded: "#" would start a fragment, "?" a query, and "C:"
    // would read as a scheme. The slash stays, as it separates folders. Other bytes are encoded
    // singly, whether or not they form valid UTF-8: C3 A9 E9 gives %C3%A9%E9.
    const std::map<std::string, std::string> rows = {
        {"README.PDR", "README.PDR"},
        {"sub/README.PDR", "sub/README.PDR"},
        {"ARCH.ZIP!README.PDR", "ARCH.ZIP!README.PDR"},
        {"my files/R#1?.PDR", "my%20files/R%231%3F.PDR"},
        {"C:README.PDR", "C%3AREADME.PDR"},
        {"100%.PDR", "100%25.PDR"},
        {"caf\xC3\xA9\xE9\\x", "caf%C3%A9%E9%5Cx"},
    };
    for (const auto& [file, uri] : rows) {
        EXPECT_EQ(uri_reference(file), uri) << file;
    }
}

// PDR102 stands before PDR101, so an index taken from the numeric order of the codes would be
// wrong. The results below expect the position in this array: 1 for PDR101.
constexpr RuleInfo kRules[] = {
    {"PDR102", "line without margin", "Indent every non-empty line by five spaces."},
    {"PDR101", "line too long", "Shorten the line to 75 bytes."},
};

// Parsing is a check in itself: Json::parse throws unless the output is a single complete JSON
// document, with nothing but white space after it.
Json sarif_of(std::span<const SarifFile> files) {
    std::string out;
    append_sarif(out, {"1.0", "https://example.invalid/pdrlint"}, kRules, files);
    EXPECT_EQ(out.back(), '\n');
    return Json::parse(out);
}

TEST(SarifOutput, LogNamesTheToolEveryRuleAndTheColumnKind) {
    const Json log = sarif_of({});
    EXPECT_EQ(log["version"], "2.1.0");
    EXPECT_EQ(log["$schema"],
              "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/"
              "sarif-schema-2.1.0.json");
    // An ASSERT, because the lines below index the first run.
    ASSERT_EQ(log["runs"].size(), 1U);
    const Json& run = log["runs"][0];
    EXPECT_EQ(run["columnKind"], "utf16CodeUnits");
    // No files must still give an empty array, not null or a missing key.
    EXPECT_EQ(run["results"], Json::array());
    const Json& driver = run["tool"]["driver"];
    EXPECT_EQ(driver["name"], "pdrlint");
    EXPECT_EQ(driver["version"], "1.0");
    EXPECT_EQ(driver["informationUri"], "https://example.invalid/pdrlint");
    // Objects compare equal whatever the order of their keys, but the array must keep the order of
    // kRules, since ruleIndex refers to it.
    EXPECT_EQ(driver["rules"], Json::parse(R"([
        {"id": "PDR102", "shortDescription": {"text": "line without margin"},
         "help": {"text": "Indent every non-empty line by five spaces."}},
        {"id": "PDR101", "shortDescription": {"text": "line too long"},
         "help": {"text": "Shorten the line to 75 bytes."}}])"));
}

TEST(SarifOutput, NoInformationUriWhenNoneIsGiven) {
    std::string out;
    // An empty address drops the key altogether instead of writing an empty string.
    append_sarif(out, {"1.0", ""}, kRules, {});
    EXPECT_FALSE(Json::parse(out)["runs"][0]["tool"]["driver"].contains("informationUri"));
}

TEST(SarifOutput, ResultsCarryConvertedColumnsAndNoRegionWithoutALine) {
    // 72 ASCII bytes, an em dash, then byte column 76: the first byte after the dash.
    const std::string line = std::string(72, 'x') + "\xE2\x80\x94" + "yyyy";
    const LintFinding too_long = with(long_line(), [](LintFinding& f) {
        f.line = 2;
        // Just past the 79 bytes of the line. It holds 72 + 1 + 4 = 77 code units, so endColumn is
        // 78; the start at byte 76 has 72 + 1 units before it and becomes 74.
        f.end_column = 80;
        f.notes = {"hint"};
    });
    const LintFinding no_column = with(long_line(), [](LintFinding& f) {
        f.code = FindingCode::bad_margin;
        // With a line but no column, the region holds startLine alone.
        f.column = 0;
        f.end_column.reset();
        f.severity = Severity::warning;
    });
    const LintFinding whole_file = with(long_line(), [](LintFinding& f) {
        f.code = FindingCode::invalid_title;  // no rule of the log
        f.line = 0;
        f.file = "sub dir/README.PDR";
    });
    const std::vector<LintFinding> first = {too_long, no_column};
    const std::vector<LintFinding> second = {whole_file};
    const SarifFile files[] = {
        {first, [&](int n) { return n == 2 ? std::string_view(line) : std::string_view(); }},
        {second, {}},
    };
    // The findings of both files end up in one run, in the order of the files and of the findings
    // within each.
    const Json results = sarif_of(files)["runs"][0]["results"];
    EXPECT_EQ(results, Json::parse(R"([
        {"ruleId": "PDR101", "ruleIndex": 1, "level": "error",
         "message": {"text": "line is longer than 75 characters\nnote: hint"},
         "locations": [{"physicalLocation": {
             "artifactLocation": {"uri": "README.PDR"},
             "region": {"startLine": 2, "startColumn": 74, "endColumn": 78}}}]},
        {"ruleId": "PDR102", "ruleIndex": 0, "level": "warning",
         "message": {"text": "line is longer than 75 characters"},
         "locations": [{"physicalLocation": {
             "artifactLocation": {"uri": "README.PDR"},
             "region": {"startLine": 31}}}]},
        {"ruleId": "PDR201", "level": "error",
         "message": {"text": "line is longer than 75 characters"},
         "locations": [{"physicalLocation": {
             "artifactLocation": {"uri": "sub%20dir/README.PDR"}}}]}])"));
}

TEST(SarifOutput, BadUtf8InAMessageDoesNotFailTheLog) {
    const std::vector<LintFinding> findings = {
        with(long_line(), [](LintFinding& f) { f.message = "byte \xA0"; })};
    // The finding has a line and columns but no callback to supply the text, and the log must
    // still be written.
    const SarifFile files[] = {{findings, {}}};
    const Json log = sarif_of(files);
    EXPECT_EQ(log["runs"][0]["results"][0]["message"]["text"], "byte \xEF\xBF\xBD");
}

}  // namespace
}  // namespace pdrchk::lint
