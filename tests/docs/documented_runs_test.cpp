// What the README and the man pages say of the real programs holds: the sample sessions print
// those bytes, the exit statuses are those listed, every option the programs accept is
// documented and every documented one accepted, and the start-up and stamping rules that the
// documents state are those of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/scratch.h"

namespace pdrchk::testing {
namespace {

const std::string kSource = PDRCHK_SOURCE_DIR;

std::string source_text(const std::string& path) {
    return read_file(kSource + "/" + path);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The text with every run of blanks and line ends as one space, as a reader sees it.
std::string flat(const std::string& text) {
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

std::string without_cr(std::string text) {
    std::erase(text, '\r');
    return text;
}

// One command of a sample session and what it printed.
struct Step {
    std::vector<std::string> arguments;
    std::string out;
};

// The sample sessions of a Markdown document: its ```text blocks that begin with "$ NAME", each
// cut at its "$ " lines into commands and what they print.
std::vector<std::vector<Step>> sample_sessions(const std::string& markdown,
                                               const std::string& program) {
    std::vector<std::vector<Step>> sessions;
    const std::string opening = "```text\n$ " + program;
    for (std::size_t at = markdown.find(opening); at != std::string::npos;
         at = markdown.find(opening, at + 1)) {
        const std::size_t start = at + std::string("```text\n").size();
        const std::string block = markdown.substr(start, markdown.find("```", start) - start);
        const std::string first_line = block.substr(0, block.find('\n'));
        if (first_line != "$ " + program && !first_line.starts_with("$ " + program + " -")) {
            continue;  // a list of commands with their explanations, not a session
        }
        std::vector<Step> steps;
        std::size_t line_start = 0;
        while (line_start < block.size()) {
            const std::size_t line_end = block.find('\n', line_start);
            const std::string line = block.substr(line_start, line_end - line_start);
            line_start = line_end + 1;
            if (line.starts_with("$ ")) {
                Step step;
                std::string command = line.substr(2);
                for (std::size_t word = command.find(' '); word != std::string::npos;
                     word = command.find(' ')) {
                    command = command.substr(word + 1);
                    step.arguments.push_back(command.substr(0, command.find(' ')));
                }
                steps.push_back(step);
            } else if (!steps.empty()) {
                steps.back().out += line + "\n";
            }
        }
        sessions.push_back(steps);
    }
    return sessions;
}

class Documented : public Scratch {
  protected:
    Ran pdrchk(std::vector<std::string> arguments = {}) { return run(std::move(arguments)); }
#ifdef PDRLINT_BINARY
    Ran pdrlint(std::vector<std::string> arguments = {}) {
        return launch({PDRLINT_BINARY, std::move(arguments), work_});
    }
#endif

    void play(const std::vector<Step>& steps, const std::string& program) {
        for (const Step& step : steps) {
            const Ran ran = program == "pdrchk.exe" ? pdrchk(step.arguments)
#ifdef PDRLINT_BINARY
                                                    : pdrlint(step.arguments);
#else
                                                    : Ran{};
#endif
            EXPECT_EQ(without_cr(ran.out), step.out)
                << program << " " << ::testing::PrintToString(step.arguments);
        }
    }
};

const std::string kExample = source_text("examples/README.PDR");

TEST_F(Documented, ReadmeSessionsOfPdrchkPrintTheseBytes) {
    const auto sessions = sample_sessions(source_text("README.md"), "pdrchk.exe");
    ASSERT_EQ(sessions.size(), 2U);
    // "A copy of examples/README.PDR whose :VERSION: line has lost its value and whose part
    // number was changed to 0", then the example as it is.
    std::string faulty = replaced(kExample, ":VERSION: 1.0B", ":VERSION:");
    faulty = replaced(faulty, ":PART NUMBER: 1", ":PART NUMBER: 0");
    write_file(description(), faulty);
    play(sessions[0], "pdrchk.exe");
    write_file(description(), kExample);
    play(sessions[1], "pdrchk.exe");
}

#ifdef PDRLINT_BINARY
// The README's copy of the example with five faults, in a folder with the file its list names.
std::string five_faults() {
    std::string text = replaced(kExample, ":VERSION: 1.0B\r\n", ":VERSION:\r\n\r\n");
    text = replaced(text, ":PART NUMBER: 1", ":PART NUMBER: 0");
    text = replaced(text, "     Less than 1 MB", "\tLess than 1 MB");
    return replaced(text, "spaces), then walks the 33 fields",
                    "spaces) \xE2\x80\x94 then walks all the fields");
}

TEST_F(Documented, ReadmeSessionOfPdrlintPrintsTheseBytes) {
    // The five faults, then the worked example of the modern editor's file, whose three runs
    // the end-to-end test of that file plays (TheFileAModernEditorSavesPassesInThreeRuns).
    const auto sessions = sample_sessions(source_text("README.md"), "pdrlint");
    ASSERT_EQ(sessions.size(), 2U);
    write_file(description(), five_faults());
    write_file(work_ / "TEMPLATE.PDR", source_text("examples/TEMPLATE.PDR"));
    play(sessions[0], "pdrlint");
    // "after the fixes only the format error at line 84"
    const Ran ran = pdrchk();
    EXPECT_NE(ran.out.find("PDRCHK detected invalid README.PDR format\r\n"), std::string::npos);
    EXPECT_NE(ran.out.find("Error occurred at line 84\r\n"), std::string::npos) << ran.out;
    EXPECT_NE(flat(source_text("README.md")).find("only the format error at line 84;"),
              std::string::npos);
}

TEST_F(Documented, ManPageSessionOfPdrlintPrintsTheseBytes) {
    // pdrlint.1's sample is the README's file without the em dash.
    std::string page = source_text("docs/pdrlint.1");
    const std::size_t at = page.find(".SH EXAMPLES");
    ASSERT_NE(at, std::string::npos);
    page = page.substr(at);
    const std::size_t start = page.find(".nf\n$ pdrlint\n") + 4;
    std::string block = page.substr(start, page.find(".fi", start) - start);
    for (std::size_t dash; (dash = block.find("\\-")) != std::string::npos;) {
        block.replace(dash, 2, "-");
    }
    write_file(description(), replaced(five_faults(), "\xE2\x80\x94 then walks all the fields",
                                       "then walks the 33 fields"));
    write_file(work_ / "TEMPLATE.PDR", source_text("examples/TEMPLATE.PDR"));
    EXPECT_EQ("$ pdrlint\n" + pdrlint().out, block);
}
#endif

// Each run and the status that the documents give it.
struct StatusRow {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    std::string description;  // empty: no README.PDR
    int status;
};

void PrintTo(const StatusRow& row, std::ostream* out) {
    *out << row.name;
}

class DocumentedStatus : public Documented, public ::testing::WithParamInterface<StatusRow> {};

TEST_P(DocumentedStatus, IsTheOneTheDocumentsGive) {
    const StatusRow& row = GetParam();
    if (!row.description.empty()) {
        write_file(description(), row.description);
    }
#ifdef PDRLINT_BINARY
    const Ran ran =
        std::string(row.program) == "pdrchk.exe" ? pdrchk(row.arguments) : pdrlint(row.arguments);
    EXPECT_EQ(ran.exit_status, row.status) << ran.out;
#else
    if (std::string(row.program) == "pdrchk.exe") {
        EXPECT_EQ(pdrchk(row.arguments).exit_status, row.status);
    }
#endif
}

const std::string kFailing = replaced(kExample, ":VERSION: 1.0B", ":VERSION:");

// pdrchk.1 and README: "Always 0"; pdrlint.1 and README: 0, 1 and 2 as listed there.
INSTANTIATE_TEST_SUITE_P(
    Docs, DocumentedStatus,
    ::testing::Values(StatusRow{"PdrchkPassing", "pdrchk.exe", {}, kExample, 0},
                      StatusRow{"PdrchkFailing", "pdrchk.exe", {}, kFailing, 0},
                      StatusRow{"PdrchkVerifyFails", "pdrchk.exe", {"V"}, kExample, 0},
                      StatusRow{"PdrchkInvalidOption", "pdrchk.exe", {"X"}, kExample, 0},
                      StatusRow{"PdrchkNoDescription", "pdrchk.exe", {}, "", 0},
                      StatusRow{"PdrlintPassing", "pdrlint", {}, kExample, 0},
                      StatusRow{"PdrlintError", "pdrlint", {}, kFailing, 1},
                      StatusRow{"PdrlintUsageError", "pdrlint", {"--no-such-option"}, kExample, 2},
                      StatusRow{"PdrlintUnknownCode", "pdrlint", {"--explain", "PDR999"}, "", 2},
                      StatusRow{"PdrlintMissingFile", "pdrlint", {"MISSING.PDR"}, "", 2},
                      StatusRow{"PdrlintNoDescription", "pdrlint", {}, "", 2},
                      StatusRow{"PdrlintExplain", "pdrlint", {"--explain", "PDR205"}, "", 0},
                      StatusRow{"PdrlintHelp", "pdrlint", {"--help"}, "", 0},
                      StatusRow{"PdrlintVersion", "pdrlint", {"--version"}, "", 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DocumentedStatusText, EveryDocumentGivesTheseStatuses) {
    const std::string page = source_text("docs/pdrchk.1");
    EXPECT_NE(page.find(".SH EXIT STATUS\nAlways 0."), std::string::npos);
    EXPECT_NE(source_text("README.md").find("The exit status is always 0"), std::string::npos);
    const std::string lint_page = source_text("docs/pdrlint.1");
    const std::size_t section = lint_page.find(".SH EXIT STATUS");
    ASSERT_NE(section, std::string::npos);
    for (const std::string status : {".TP\n.B 0\n", ".TP\n.B 1\n", ".TP\n.B 2\n"}) {
        EXPECT_NE(lint_page.find(status, section), std::string::npos) << status;
    }
}

// The options that a man page documents: the tags of its option lists, "\-" read as "-".
std::set<std::string> options_in(const std::string& text, const std::regex& option) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it) {
        found.insert((*it)[1].str());
    }
    return found;
}

std::string unescaped(std::string troff) {
    for (std::size_t at; (at = troff.find("\\-")) != std::string::npos;) {
        troff.replace(at, 2, "-");
    }
    return troff;
}

// The tag lines (the line after each .TP) of a man page.
std::string tag_lines(const std::string& page) {
    std::string tags;
    for (std::size_t at = page.find(".TP\n"); at != std::string::npos;
         at = page.find(".TP\n", at + 1)) {
        const std::size_t start = at + 4;
        tags += page.substr(start, page.find('\n', start) - start) + "\n";
    }
    return unescaped(tags);
}

#ifdef PDRLINT_BINARY
const std::regex kLongOption(R"re((?:^|[^-\w])(--[a-z][a-z-]*[a-z]))re");
const std::regex kShortOption(R"re((?:^|[ ",])(-[a-z])(?=[ ",]|$))re");

TEST_F(Documented, PdrlintDocumentsEveryOptionItAcceptsAndAcceptsEveryDocumentedOne) {
    const Ran help = pdrlint({"--help"});
    ASSERT_EQ(help.exit_status, 0);
    // The option lines of the help, at any depth of its groups: "    -r,--recursive   text".
    std::string option_names;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || start == 0 || line[start] != '-') {
            continue;
        }
        std::string names = line.substr(start, line.find(' ', start) - start);
        std::replace(names.begin(), names.end(), ',', ' ');
        option_names += " " + names + " ";
    }
    std::set<std::string> accepted = options_in(option_names, kLongOption);
    accepted.merge(options_in(option_names, kShortOption));
    ASSERT_TRUE(accepted.contains("--fix")) << help.out;

    const std::string page = source_text("docs/pdrlint.1");
    std::set<std::string> tagged = options_in(tag_lines(page), kLongOption);
    tagged.merge(options_in(tag_lines(page), kShortOption));
    EXPECT_EQ(tagged, accepted) << "pdrlint.1's option lists and pdrlint --help";

    // Every option named anywhere in the man page, the README's pdrlint parts and the message
    // table is one that pdrlint accepts.
    std::string readme = source_text("README.md");
    readme = readme.substr(readme.find("## pdrlint"));
    readme = readme.substr(0, readme.find("## Documentation"));
    // The recipe for GNU parallel names its options too.
    const std::size_t recipe = readme.find("```sh", readme.find("<!-- tested: tests/e2e/"));
    readme.erase(recipe, readme.find("```\n", recipe + 1) - recipe);
    for (const auto& [name, text] :
         {std::pair<std::string, std::string>{"pdrlint.1", unescaped(page)},
          {"README.md", readme},
          {"messages.md", source_text("docs/messages.md")}}) {
        for (const std::string& option : options_in(text, kLongOption)) {
            EXPECT_TRUE(accepted.contains(option)) << name << " names " << option;
        }
    }
}
#endif

TEST_F(Documented, PdrchkAcceptsTheDocumentedOptionsAndBlankArguments) {
    // pdrchk.1's synopsis: .RB [ V | v | /V | /v ]
    const std::string page = source_text("docs/pdrchk.1");
    const std::size_t at = page.find(".RB [ ");
    ASSERT_NE(at, std::string::npos);
    std::string synopsis = page.substr(at + 6, page.find(" ]", at) - at - 6);
    std::set<std::string> documented;
    for (std::size_t bar; (bar = synopsis.find(" | ")) != std::string::npos;
         synopsis = synopsis.substr(bar + 3)) {
        documented.insert(synopsis.substr(0, bar));
    }
    documented.insert(synopsis);
    EXPECT_EQ(documented, (std::set<std::string>{"V", "v", "/V", "/v"}));
    EXPECT_NE(flat(source_text("README.md")).find("is a normal run; `V` may have blanks around it"),
              std::string::npos);

    write_file(description(), kExample);
    const Ran stamped = pdrchk();
    ASSERT_NE(stamped.out.find("PDRCHK successfuly verified"), std::string::npos);
    for (const std::string& option : documented) {
        EXPECT_EQ(pdrchk({option}).out, stamped.out) << option;
        EXPECT_EQ(pdrchk({" " + option + " "}).out, stamped.out) << option;
    }
    // "no argument, or only empty or blank ones, is a normal run": on a stamped file, the
    // message of a normal run.
    const std::string normal = pdrchk().out;
    EXPECT_NE(normal.find("PDR file previously verified"), std::string::npos) << normal;
    for (const std::vector<std::string>& blank :
         {std::vector<std::string>{""}, {" "}, {"", ""}, {"\t"}, {"  ", ""}}) {
        EXPECT_EQ(pdrchk(blank).out, normal) << ::testing::PrintToString(blank);
    }
    for (const char* other : {"X", "-V", "VV", "/", "/X", "V/"}) {
        EXPECT_NE(pdrchk({other}).out.find("PDRCHK detected an invalid command line option"),
                  std::string::npos)
            << other;
    }
}

TEST_F(Documented, ThePathIsTestedForPdrchkExeNotTheFileName) {
    write_file(description(), kExample);
    const fs::path folder = root_ / "PDRCHK.EXE.d";
    fs::create_directory(folder);
    fs::copy_file(program_, folder / "tool");
    EXPECT_NE(launch({folder / "tool", {}, work_}).out.find("PDRCHK successfuly verified"),
              std::string::npos);
    // A link named pdrchk.exe to a program whose real path lacks the name does not run.
    const fs::path real = root_ / "check";
    fs::copy_file(program_, real);
    fs::create_symlink(real, root_ / "pdrchk.exe");
    EXPECT_EQ(launch({root_ / "pdrchk.exe", {}, work_}).out,
              "PDRCHK must have the file name PDRCHK.EXE\r\n"
              "PDRCHK  Ver. 1.0B   README.PDR layout checker, free to copy\r\n");
    EXPECT_NE(source_text("README.md").find("`~/PDRCHK.EXE.d/tool`"), std::string::npos);
}

TEST_F(Documented, AHardLinkedFileIsStampedUnderEveryNameUnlessDataFollowsAnEarlyCtrlZ) {
    write_file(description(), kExample);
    fs::create_hard_link(description(), work_ / "OTHER.PDR");
    EXPECT_NE(pdrchk().out.find("PDRCHK successfuly verified"), std::string::npos);
    EXPECT_EQ(read_file(work_ / "OTHER.PDR"), read_file(description()));
    EXPECT_NE(read_file(work_ / "OTHER.PDR").find("Verified # :"), std::string::npos);

    fs::remove(work_ / "OTHER.PDR");
    const std::string with_data = kExample + "\x1A" + "kept\r\n";
    write_file(description(), with_data);
    fs::create_hard_link(description(), work_ / "OTHER.PDR");
    const Ran refused = pdrchk();
    EXPECT_NE(refused.out.find("the file has other hard links\r\n"), std::string::npos)
        << refused.out;
    EXPECT_EQ(read_file(description()), with_data);
}

}  // namespace
}  // namespace pdrchk::testing
