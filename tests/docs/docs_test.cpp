// The documentation cannot drift from the program: every text the program prints is in the
// message table, the table names no text the program does not print, every finding code has its
// row and messages.md names no code that does not exist, the layout guide keeps the layout it
// describes, and the template holds every title in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "checks/field_table.h"
#include "checks/findings.h"
#include "checks/message_table.h"
#include "layout/line_store.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

// Compares the documents in the source tree with the program, and fails when either side changes
// alone. One group of tests reads the message header, the finding codes and the field titles, and
// looks for them in the tables, the layout guide and the template, or the other way round. The
// other group runs a Session on the shipped example, or on a copy with one or more edits, and
// matches the output to what the documents state. Files are read in binary mode, since CR LF line
// ends are part of what is checked.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An ASSERT cannot be used in a function that returns a value, so an unreadable file records a
    // failure and the caller goes on with an empty string.
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kSource = PDRCHK_SOURCE_DIR;

// The program's message texts, as its message table defines them.
std::set<std::string> program_messages() {
    const std::string header = read_text(kSource + "/src/checks/messages.h");
    // Captures the text between the quotes of a string_view constant named k... . \s also matches
    // line ends, so a definition wrapped after the "=" is found too. The text has to be one
    // literal without a quote inside it.
    const std::regex definition(R"re(std::string_view\s+k\w+\s*=\s*"([^"]*)"\s*;)re");
    std::set<std::string> texts;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), definition);
         it != std::sregex_iterator(); ++it) {
        texts.insert((*it)[1].str());
    }
    return texts;
}

TEST(MessageTable, DocumentsEveryTextTheProgramPrints) {
    const std::set<std::string> texts = program_messages();
    // Without a minimum, a pattern that matched nothing would leave the loop below empty and the
    // test would pass.
    ASSERT_GT(texts.size(), 60U);
    const std::string table = read_text(kSource + "/docs/messages.md");
    for (const std::string& text : texts) {
        // The backticks are part of the search, so a text that is only the beginning of a longer
        // documented one does not count as found.
        EXPECT_NE(table.find("`" + text + "`"), std::string::npos)
            << "docs/messages.md lacks `" << text << "`";
    }
}

TEST(MessageTable, NamesNoTextTheProgramDoesNotPrint) {
    const std::set<std::string> texts = program_messages();
    std::ifstream table(kSource + "/docs/messages.md");
    const std::regex code_span("`([^`]*)`");
    int rows = 0;
    for (std::string row; std::getline(table, row);) {
        if (!row.starts_with("| `")) {
            continue;
        }
        ++rows;
        // Cuts out the first cell: in "| `A` | x" the first " | " is at 5, so four characters from
        // offset 1 give " `A`". The row's opening bar has no space before it and is not matched.
        // Only this cell is checked, so later cells may quote other things.
        const std::string first_cell = row.substr(1, row.find(" | ") - 1);
        for (auto it = std::sregex_iterator(first_cell.begin(), first_cell.end(), code_span);
             it != std::sregex_iterator(); ++it) {
            EXPECT_EQ(texts.count((*it)[1].str()), 1U) << "not a message: " << (*it)[1].str();
        }
    }
    EXPECT_GT(rows, 50);
}

// The finding codes' table of docs/messages.md: its rows by code, each split into its cells.
std::map<std::string, std::vector<std::string>> code_rows() {
    std::ifstream table(kSource + "/docs/messages.md");
    // Takes the code as group 1 and the remaining cells, still joined, as group 2: "| PDR205 | a |
    // b | c |" gives "PDR205" and "a | b | c". The whole line must match, so headings and the rows
    // of other tables are passed over.
    const std::regex row(R"re(^\| (PDR\d{3}) \| (.*) \|$)re");
    std::map<std::string, std::vector<std::string>> rows;
    for (std::string line; std::getline(table, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, row)) {
            continue;
        }
        std::vector<std::string> cells;
        const std::string rest = match[2].str();
        // Splits at " | ": in "a | b | c" the first cell ends at 1 and the next starts at 4. For
        // the last cell the end is npos, which makes the count larger than what remains, so substr
        // takes the rest before the loop breaks.
        for (std::size_t start = 0;;) {
            const std::size_t end = rest.find(" | ", start);
            cells.push_back(rest.substr(start, end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 3;
        }
        // emplace keeps the first row of a code and returns false for a second, which is how a
        // duplicate is noticed.
        EXPECT_TRUE(rows.emplace(match[1].str(), cells).second) << "two rows for " << match[1];
    }
    return rows;
}

// pdrlint's message as the table writes it: the placeholders in italics.
std::string documented_summary(std::string_view summary) {
    std::string text(summary);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{title}", "*title*"},
                                   std::pair<std::string, std::string>{"{n}", "*n*"}}) {
        // Searches from the beginning each time. This ends because neither replacement contains
        // the placeholder it replaces.
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

TEST(FindingCodes, EveryCodeHasItsRowWithSeverityMessageAndPdrchkText) {
    const std::map<std::string, std::vector<std::string>> rows = code_rows();
    const std::regex first_span("`([^`]*)`");
    // Steps through the codes as integers, so the enumerators from line_too_long to
    // kLastFindingCode must have no gaps. A code added after the last one is covered only once
    // kLastFindingCode moves with it.
    for (auto index = static_cast<int>(FindingCode::line_too_long);
         index <= static_cast<int>(kLastFindingCode); ++index) {
        const auto code = static_cast<FindingCode>(index);
        const std::string id(code_id(code));
        const auto row = rows.find(id);
        // Has to stop the test here, because the row is dereferenced next; the check of three
        // cells below likewise guards the indexing.
        ASSERT_NE(row, rows.end()) << "docs/messages.md lacks a row for " << id;
        const std::vector<std::string>& cells = row->second;
        ASSERT_EQ(cells.size(), 3U) << id;
        const FindingHelp& help = help_of(code);
        EXPECT_EQ(cells[0], help.severity == Severity::error ? "error" : "warning") << id;
        EXPECT_EQ(cells[1], documented_summary(help.summary)) << id;
        const std::vector<std::string> printed = console_lines({code, 7, 0, 0}, "README.PDR");
        if (printed.empty()) {
            EXPECT_TRUE(cells[2].starts_with("not printed")) << id << ": " << cells[2];
            continue;
        }
        std::smatch span;
        ASSERT_TRUE(std::regex_search(cells[2], span, first_span)) << id << ": " << cells[2];
        // The span need only be the start of the first printed line, so the table can leave out
        // what varies, such as a line number.
        EXPECT_TRUE(printed.front().starts_with(span[1].str()))
            << id << ": pdrchk.exe prints " << printed.front() << ", not " << span[1];
    }
}

TEST(FindingCodes, TheDocumentNamesOnlyRealCodes) {
    const std::string document = read_text(kSource + "/docs/messages.md");
    const std::regex id(R"re(\bPDR\d{3}\b)re");
    int named = 0;
    for (auto it = std::sregex_iterator(document.begin(), document.end(), id);
         it != std::sregex_iterator(); ++it) {
        ++named;
        EXPECT_TRUE(code_of_id(it->str()).has_value()) << "not a finding code: " << it->str();
    }
    // Shows that the search found codes at all; with no match the loop above would check nothing.
    EXPECT_GT(named, static_cast<int>(kLastFindingCode));
    for (const auto& [row_id, cells] : code_rows()) {
        EXPECT_TRUE(code_of_id(row_id).has_value()) << "a row for no code: " << row_id;
    }
}

std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only CR LF ends a line, and the pair is not kept: "a\r\n\r\n" gives "a" and "". A lone LF
    // stays inside its line, and text after the last CR LF is not returned but fails the check
    // below.
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    EXPECT_EQ(start, bytes.size()) << "every line ends in CR LF";
    return lines;
}

TEST(LayoutGuide, KeepsTheLinesItDescribes) {
    const std::vector<std::string> lines = lines_of(read_text(kSource + "/docs/READPDR.FMT"));
    ASSERT_GT(lines.size(), 100U);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        EXPECT_LE(lines[n].size(), kMaxLineLength) << "line " << n + 1;
        // A line has either no characters at all or the margin of five spaces, so one holding only
        // four spaces fails too.
        EXPECT_TRUE(lines[n].empty() || lines[n].starts_with("     ")) << "line " << n + 1;
    }
    const std::string guide = read_text(kSource + "/docs/READPDR.FMT");
    for (std::int16_t field = 1; field <= kFieldCount; ++field) {
        EXPECT_NE(guide.find(title(field)), std::string::npos) << title(field);
    }
}

TEST(Template, HoldsEveryTitleInOrderWithItsEmptyLine) {
    const std::vector<std::string> lines = lines_of(read_text(kSource + "/examples/TEMPLATE.PDR"));
    // Two lines for each field, a title and an empty one. The indexing below relies on this count,
    // hence the ASSERT.
    ASSERT_EQ(lines.size(), 2U * kFieldCount);
    for (std::int16_t field = 1; field <= kFieldCount; ++field) {
        const auto at = static_cast<std::size_t>(2 * (field - 1));
        EXPECT_EQ(lines[at], "     " + std::string(title(field)));
        EXPECT_EQ(lines[at + 1], "");
    }
}

TEST(Template, FindsOnlyMissingValuesNoLayoutFault) {
    Session session(read_text(kSource + "/examples/TEMPLATE.PDR"));
    const std::string out = session.run();
    EXPECT_EQ(out.find("Invalid Field Title"), std::string::npos) << out;
    EXPECT_EQ(out.find("Empty line required"), std::string::npos) << out;
    // This finding must be present, which shows that the fields were really checked and that the
    // two texts above are not missing merely because the run stopped early.
    EXPECT_NE(out.find("Program Name Required on Line 1\r\n"), std::string::npos) << out;
}

TEST(Example, PassesAsShippedWithoutAStamp) {
    const std::string example = read_text(kSource + "/examples/README.PDR");
    // The shipped file must have no stamp, since a plain run on a stamped file reports an earlier
    // verification instead.
    EXPECT_EQ(example.find("Verified # :"), std::string::npos);
    Session session(example);
    EXPECT_NE(session.run().find("PDRCHK successfuly verified README.PDR\r\n"), std::string::npos);
}

// What the documents say the program does with the example and with an author's usual slips.
std::string example() {
    return read_text(kSource + "/examples/README.PDR");
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced, so callers pass enough context to reach the right
    // line. If the text is not found, a failure is recorded and the copy comes back unchanged.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

const std::string kMarginScreen = screen({"PDRCHK detected README.PDR with an invalid Left Margin",
                                          "      Left Margins must be 5 characters"});

TEST(Readme, ShowsTheVerificationIdThatTheExampleGets) {
    Session session(example());
    const std::string out = session.run();
    const std::string label = "Verification ID is : ";
    const std::size_t at = out.find(label);
    ASSERT_NE(at, std::string::npos) << out;
    // The ID is the eight characters after the label. It comes from the run and not from a
    // constant, so a change to the example that alters the ID fails here until both documents are
    // updated.
    const std::string id = out.substr(at + label.size(), 8);
    EXPECT_NE(read_text(kSource + "/README.md").find(label + id + "\n"), std::string::npos) << id;
    EXPECT_NE(read_text(kSource + "/docs/READPDR.FMT").find("Verified # :   " + id),
              std::string::npos)
        << id;
}

TEST(StampDocs, LettersChangedWithinTheirLengthsStillReverifyALongerValueDoesNot) {
    Session session(example());
    // The plain run has to come first: it writes the stamp into the session's file, and V fails on
    // a file without one.
    session.run();
    // A reference, so the edits below change the very file that the next run reads.
    std::string& file = session.file();
    // Each of the three edits keeps the length of its value: four characters, one, and four
    // ("None" to "9.99"). The later change to "99.99" makes five, and verification fails. The CR
    // LF in each pattern makes sure that the whole value is replaced.
    file = replaced(file, ":VERSION: 1.0B\r\n", ":VERSION: 9.9Z\r\n");
    file = replaced(file, "(S,P,F,C): F\r\n", "(S,P,F,C): C\r\n");
    file = replaced(file, ":REGISTRATION FEE(S): None\r\n", ":REGISTRATION FEE(S): 9.99\r\n");
    EXPECT_NE(session.run("V").find("PDRCHK successfuly verified README.PDR\r\n"),
              std::string::npos);
    file = replaced(file, "FEE(S): 9.99\r\n", "FEE(S): 99.99\r\n");
    EXPECT_NE(session.run("V").find("PDRCHK verification of README.PDR failed\r\n"),
              std::string::npos);
}

TEST(MessageDocs, MarginMessageAlsoComesFromInvisibleBytes) {
    const std::string version = "     :VERSION: 1.0B\r\n";
    // The four variants are a byte order mark before the first line, a 0xA0 byte in place of the
    // fifth margin space, a tab as the margin, and a separating line of four spaces. Comparing the
    // whole output also shows that nothing else is printed.
    for (const std::string& variant :
         {"\xEF\xBB\xBF" + example(), replaced(example(), version, "    \xA0:VERSION: 1.0B\r\n"),
          replaced(example(), version, "\t:VERSION: 1.0B\r\n"),
          replaced(example(), "\r\n\r\n     :VERSION:", "\r\n    \r\n     :VERSION:")}) {
        Session session(variant);
        EXPECT_EQ(session.run(), kMarginScreen);
    }
}

TEST(MessageDocs, ALineOfSpacesDoesNotCloseAField) {
    Session session(replaced(example(), "\r\n\r\n     :VERSION:", "\r\n     \r\n     :VERSION:"));
    EXPECT_EQ(
        session.run(),
        screen(kLoopEnds + std::vector<std::string>{"Empty line required between fields at 3"}));
}

TEST(MessageDocs, AnExtraEmptyLineIsAFormatErrorThatHidesTheOtherFindings) {
    std::string text = replaced(example(), ":VERSION: 1.0B", ":VERSION:");
    text = replaced(text, "\r\n\r\n     :COPYRIGHT:", "\r\n\r\n\r\n     :COPYRIGHT:");
    Session session(text);
    const std::string out = session.run();
    EXPECT_NE(out.find("PDRCHK detected invalid README.PDR format\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Invalid Field Title"), std::string::npos) << out;
    EXPECT_EQ(out.find("Version Number required"), std::string::npos) << out;
}

TEST(MessageDocs, OnlyTheFirstLongLineIsReportedAndAnLfFileIsOneLine) {
    std::string lf_only = example();
    std::erase(lf_only, '\r');
    Session lf(lf_only);
    EXPECT_EQ(lf.run(), screen({"Line exceeds 75 characters at line 1"}));
    const std::string long_value(70, 'x');
    std::string text = replaced(example(), ":VERSION: 1.0B", ":VERSION: " + long_value);
    text = replaced(text, ":KEYWORDS: ", ":KEYWORDS: " + long_value);
    Session two(text);
    EXPECT_EQ(two.run(), screen({"Line exceeds 75 characters at line 3"}));
}

// pdrchk.1's synopsis and the README name V, v, /V and /v; no other short argument is accepted.
TEST(OptionDocs, PdrchkAcceptsNoShortArgumentButTheDocumentedOnes) {
    const std::string refused = screen({"PDRCHK detected an invalid command line option"});
    std::set<std::string> accepted;
    // Covers the 94 visible ASCII characters, each bare, after "/" and after "-", which makes 282
    // runs. The space is left out because a blank argument counts as a normal run.
    for (char c = '!'; c <= '~'; ++c) {
        for (const char* prefix : {"", "/", "-"}) {
            std::string candidate(prefix);
            candidate.push_back(c);
            // A new session for each candidate, because an accepted run can change the file and so
            // the output of the next one.
            Session session(example());
            if (session.run(candidate) != refused) {
                accepted.insert(candidate);
            }
        }
    }
    EXPECT_EQ(accepted, (std::set<std::string>{"/V", "/v", "V", "v"}));
    EXPECT_NE(read_text(kSource + "/docs/pdrchk.1").find(".RB [ V | v | /V | /v ]"),
              std::string::npos);
    EXPECT_NE(read_text(kSource + "/README.md").find("(also v, /V, /v)"), std::string::npos);
}

// The text with every run of blanks and line ends as one space, as a reader sees it.
std::string flat(const std::string& text) {
    // The documents break their lines at different places; this lets a phrase be found wherever it
    // is wrapped.
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The causes of the format error that README, pdrchk.1 and messages.md name alike.
struct FormatCause {
    // Also becomes part of the test's name, so it must be unique and made of letters and digits
    // only.
    const char* name;
    const char* documented;  // as each of the three documents says it
    // The edit that brings the cause about: the first occurrence of this text in the example is
    // replaced by `to`.
    std::string from;
    std::string to;
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of dumping the
// bytes of the struct.
void PrintTo(const FormatCause& row, std::ostream* out) {
    *out << row.name;
}

class FormatErrorCause : public ::testing::TestWithParam<FormatCause> {};

TEST_P(FormatErrorCause, GivesTheFormatErrorAndIsDocumentedInAllThree) {
    const FormatCause& row = GetParam();
    // One edit of a good file, so the format error can come only from the cause in this row.
    Session session(replaced(example(), row.from, row.to));
    const std::string out = session.run();
    EXPECT_NE(out.find("PDRCHK detected invalid README.PDR format\r\n"), std::string::npos) << out;
    for (const char* document : {"/README.md", "/docs/pdrchk.1", "/docs/messages.md"}) {
        EXPECT_NE(flat(read_text(kSource + document)).find(row.documented), std::string::npos)
            << document << " lacks: " << row.documented;
    }
}

// The last line of the example with the empty line that closes its field. One row adds two more
// line ends after it, which is one too many, and another drops the closing one.
const std::string kLastLines = "Yes, spelling checked and virus free\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Docs, FormatErrorCause,
    ::testing::Values(FormatCause{"TwoEmptyLinesBetweenFields", "two between fields",
                                  "\r\n\r\n     :VERSION:", "\r\n\r\n\r\n     :VERSION:"},
                      FormatCause{"EmptyLineInsideABlock", "one inside a field's block of lines",
                                  "\r\n     README.PDR before a program",
                                  "\r\n\r\n     README.PDR before a program"},
                      FormatCause{
                          "TwoLinesAfterTheLastField",
                          "more than one line after the empty line that closes the last field",
                          kLastLines, kLastLines + "\r\n\r\n"},
                      FormatCause{"LastFieldNotClosed", "without its closing empty line",
                                  kLastLines, "Yes, spelling checked and virus free\r\n"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FormatErrorDocs, OneLineAfterTheLastFieldIsAllowed) {
    // One extra line end is still accepted; the row TwoLinesAfterTheLastField is the other side of
    // this limit.
    Session session(example() + "\r\n");
    EXPECT_NE(session.run().find("PDRCHK successfuly verified README.PDR\r\n"), std::string::npos);
}

// The example with `count` more lines in the special comments, whose block takes them.
std::string lengthened(std::size_t count) {
    std::string extra;
    for (std::size_t n = 0; n < count; ++n) {
        extra += "     x\r\n";
    }
    const std::string title =
        "     :SPECIAL AUTHOR COMMENTS: Run PDRCHK again after every edit of\r\n";
    // The new lines go straight after the title line, inside the block, so they have a valid
    // margin and add length without adding a field or an empty line.
    return replaced(example(), title, title + extra);
}

std::size_t line_count(const std::string& text) {
    // Counts LF characters, which equals the number of lines as long as the last one is ended too.
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The limits of lines that README and READPDR.FMT state: 75 characters a line, 307 lines read,
// 304 lines to be stamped.
TEST(LimitDocs, LinesOfAtMost75CharactersAndFilesOfAtMost307Lines) {
    const std::string readme = flat(read_text(kSource + "/README.md"));
    EXPECT_NE(readme.find("a line over 75 characters"), std::string::npos);
    EXPECT_NE(readme.find("more than 307 lines"), std::string::npos);
    EXPECT_NE(readme.find("A description of more than 304 lines is not stamped"),
              std::string::npos);

    // 16 is the margin of 5 plus the 11 characters of ":KEYWORDS: ", so 59 letters fill the line
    // to exactly 75. One more "k" below makes it 76.
    const std::string line_75 = ":KEYWORDS: " + std::string(75 - 16, 'k');
    Session fits(replaced(
        example(), ":KEYWORDS: README.PDR, description, checker, stamp, distribution", line_75));
    EXPECT_NE(fits.run().find("PDRCHK successfuly verified"), std::string::npos);
    Session too_long(replaced(example(),
                              ":KEYWORDS: README.PDR, description, checker, stamp, distribution",
                              line_75 + "k"));
    // The first 29 characters end at "at", which leaves the line number out, so the check does not
    // depend on where the keywords stand in the example.
    EXPECT_EQ(too_long.run().substr(0, 29), "Line exceeds 75 characters at");

    const std::size_t lines = line_count(example());
    // An unsigned subtraction: the example itself must have no more than 304 lines, or the count
    // would wrap to a huge number.
    const std::string at_304 = lengthened(304 - lines);
    ASSERT_EQ(line_count(at_304), 304U);
    Session stamped(at_304);
    EXPECT_NE(stamped.run().find("PDRCHK successfuly verified"), std::string::npos);
    // The stamp adds three lines, 304 + 3 = 307, which is exactly the number that can still be
    // read.
    EXPECT_EQ(line_count(stamped.file()), 307U);

    // One line more: with a stamp it would have 308 lines, over the reading limit. The run must
    // refuse it and leave the file as it was.
    Session not_stamped(lengthened(305 - lines));
    const std::string refused = not_stamped.run();
    EXPECT_NE(refused.find("A README.PDR file must not exceed 300 lines\r\n"), std::string::npos)
        << refused;
    EXPECT_EQ(not_stamped.file(), lengthened(305 - lines));

    // 307 lines are read (V finds no stamp in them); the 308th is refused.
    Session at_307(lengthened(307 - lines));
    // V is used because a plain run already refuses anything over 304 lines, and the reading limit
    // could not be seen on its own.
    EXPECT_EQ(at_307.run("V"), screen({"PDRCHK verification of README.PDR failed"}));
    Session at_308(lengthened(308 - lines));
    EXPECT_NE(at_308.run("V").find("PDRCHK Found README.PDR Too long at line 308\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace pdrchk::testing
