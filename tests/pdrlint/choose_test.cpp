// Whole runs of pdrlint that choose what they show: --select and --ignore, the configuration
// file and its look-up, the file list's exclusions, the output formats and streams, the exit
// status options, standard input fixed for an editor, and --unstamp.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "checks/findings.h"
#include "pdrlint/program.h"
#include "support/description.h"
#include "support/fake_system.h"
#include "support/lint_run.h"
#include "support/row_name.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

// MYPROG.PDR lacks its version (an error at line 3); its listed file is there.
void failing_file(FakeSystem& system) {
    system.files["MYPROG.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    // The listed file exists, so no PDR503 warning joins the error and the expected output stays
    // at one finding.
    system.files["TESTPROG.EXE"] = "";
}

TEST(PdrlintSelection, AnIgnoredErrorStillFailsTheFileAndSaysSo) {
    FakeSystem system;
    failing_file(system);
    // Hiding the error changes what is listed, not the verdict: the closing line counts it, and
    // the status stays 1.
    const std::string hidden =
        "MYPROG.PDR: passes pdrlint's selection; pdrchk.exe would not stamp it: 1 ignored "
        "error\n";
    // The four ways to hide PDR302 are the full code, a prefix in small letters, a selection that
    // leaves it out, and a prefix ignored after everything was selected. The last one shows that
    // ignoring is applied on top of selecting.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"MYPROG.PDR", "--ignore", "PDR302"},
          std::vector<std::string>{"MYPROG.PDR", "--ignore=pdr3"},
          std::vector<std::string>{"MYPROG.PDR", "--select", "PDR5,PDR1"},
          std::vector<std::string>{"MYPROG.PDR", "--select=ALL", "--ignore=PDR30"}}) {
        const LintRun run = run_lint(system, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, hidden) << args.back();
    }
    const LintRun json = run_lint(system, {"MYPROG.PDR", "--ignore=PDR302", "--format=json"});
    // With its only finding ignored, the output is the summary alone and parses as a single
    // object.
    const nlohmann::json summary = nlohmann::json::parse(json.out);
    EXPECT_EQ(summary["errors"], 0);
    EXPECT_EQ(summary["ignored_errors"], 1);
    EXPECT_EQ(summary["passes"], false);
    // Only this option turns the failure into status 0; ignoring the code does not.
    EXPECT_EQ(run_lint(system, {"MYPROG.PDR", "--ignore=PDR302", "--exit-zero"}).status, 0);
}

TEST(PdrlintSelection, OnlyWarningsCanBeSilencedIntoAPass) {
    FakeSystem system;
    system.files["README.PDR"] = Description().bytes();  // TESTPROG.EXE is missing: PDR503
    // A warning by itself does not fail the run, even though it is printed.
    const LintRun heard = run_lint(system, {});
    EXPECT_EQ(heard.status, 0);
    EXPECT_NE(heard.out.find("[PDR503]"), std::string::npos);
    const LintRun silenced = run_lint(system, {"--ignore", "PDR503"});
    EXPECT_EQ(silenced.status, 0);
    // An ignored warning leaves no trace in the closing line, unlike an ignored error, which is
    // still counted there.
    EXPECT_EQ(silenced.out, "README.PDR: passes; pdrchk.exe will stamp it\n");
    EXPECT_EQ(run_lint(system, {"--warnings-as-errors"}).status, 1);
    // PDR5 is a prefix of PDR503. The warning is ignored before it could be raised to an error, so
    // the run passes.
    EXPECT_EQ(run_lint(system, {"--warnings-as-errors", "--ignore=PDR5"}).status, 0);
}

TEST(PdrlintSelection, ExitStatusOptionsOverWhatWasFound) {
    FakeSystem system;
    failing_file(system);
    // Each folder given as an argument stands for the README.PDR in it, so the files are looked up
    // under P and W.
    system.directories.insert("P");
    system.files["P\\README.PDR"] = Description().bytes();  // passes: its listed file is there
    system.files["P\\TESTPROG.EXE"] = "";
    system.directories.insert("W");
    system.files["W\\README.PDR"] = Description().bytes();  // its TESTPROG.EXE is missing
    struct Row {
        std::vector<std::string> args;
        int status;
    };
    // The option --exit-zero covers findings only: a missing file and an unknown code still end
    // with 2. In the last row it also wins over --warnings-as-errors, which alone gives 1 for the
    // same folder.
    const Row rows[] = {
        {{"MYPROG.PDR"}, 1},
        {{"MYPROG.PDR", "--exit-zero"}, 0},
        {{"MISSING.PDR", "--exit-zero"}, 2},
        {{"MYPROG.PDR", "--exit-zero", "--select=PDR9"}, 2},
        {{"P", "--warnings-as-errors"}, 0},
        {{"W"}, 0},
        {{"W", "--warnings-as-errors"}, 1},
        {{"W", "--warnings-as-errors", "--exit-zero"}, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(run_lint(system, row.args).status, row.status)
            << row.args.front() << " " << row.args.back();
    }
}

TEST(PdrlintSelection, ACodeThatMatchesNothingIsAUsageError) {
    FakeSystem system;
    failing_file(system);
    // One unknown code spoils the whole list although PDR1 is valid. The message names just the
    // bad one, and no file is checked, so standard output stays empty.
    const LintRun run = run_lint(system, {"MYPROG.PDR", "--select", "PDR1,PDR9"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "pdrlint: --select: no such code: PDR9 (pdrlint --list-codes lists them)\n"
              "Run pdrlint --help for the options.\n");
    EXPECT_EQ(run.out, "");
    // The other option checks its codes too, here with one that does not begin with PDR.
    EXPECT_EQ(run_lint(system, {"MYPROG.PDR", "--ignore", "E501"}).status, 2);
}

// A description two folders below the home, in a checkout: HOME\U\PROJ\SUB\README.PDR, with
// the version missing. Whether the configuration applies shows in the closing line.
struct LookUpRow {
    // Serves as the suffix of the test's name and as its printed form, so it must be unique among
    // the rows and a valid identifier.
    const char* name;
    std::vector<std::string> configs;  // files holding: ignore = ["PDR302"]
    // Folders named .git. The folder that holds one is still searched, but none above it.
    std::vector<std::string> git_folders;
    // Added to the command line after the path of the description.
    std::vector<std::string> args;
    // True when the ignore list of the configuration is expected to hide PDR302.
    bool applies;
};

// Rows print by their name, not as bytes.
void PrintTo(const LookUpRow& row, std::ostream* out) {
    *out << row.name;
}

class ConfigLookUp : public ::testing::TestWithParam<LookUpRow> {};

TEST_P(ConfigLookUp, StopsAtTheFirstFolderWithGitOrAtTheHome) {
    const LookUpRow& row = GetParam();
    FakeSystem system;
    // The look-up climbs no higher than this folder, which is itself still searched.
    system.environment["HOME"] = "HOME\\U";
    // Each folder on the path is entered into the fake, from above the home down to the one with
    // the description.
    for (const char* folder : {"HOME", "HOME\\U", "HOME\\U\\PROJ", "HOME\\U\\PROJ\\SUB"}) {
        system.directories.insert(folder);
    }
    system.files["HOME\\U\\PROJ\\SUB\\README.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    // Keeps the missing-file warning away, so the missing version is the only finding.
    system.files["HOME\\U\\PROJ\\SUB\\TESTPROG.EXE"] = "";
    for (const std::string& config : row.configs) {
        system.files[config] = "ignore = [\"PDR302\"]\n";
    }
    for (const std::string& git : row.git_folders) {
        system.directories.insert(git);
    }
    std::vector<std::string> args = {"HOME\\U\\PROJ\\SUB\\README.PDR"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const LintRun run = run_lint(system, args);
    // An ignored error still fails the file, so the status is 1 in each row and cannot tell
    // whether the configuration was read. The two checks on the text decide that.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.find("[PDR302]") == std::string::npos, row.applies) << run.out;
    EXPECT_EQ(run.out.find("1 ignored error") != std::string::npos, row.applies) << run.out;
}

// The rows come in pairs around each limit. A configuration beside .git applies and one above it
// does not; one in the home applies and one above it does not. In the last row --ignore=PDR5
// replaces the configured list instead of adding to it, so PDR302 is shown again.
INSTANTIATE_TEST_SUITE_P(
    PdrlintConfig, ConfigLookUp,
    ::testing::Values(
        LookUpRow{"None", {}, {}, {}, false},
        LookUpRow{"InTheDescriptionsFolder", {"HOME\\U\\PROJ\\SUB\\pdrlint.toml"}, {}, {}, true},
        LookUpRow{"HiddenName", {"HOME\\U\\PROJ\\SUB\\.pdrlint.toml"}, {}, {}, true},
        LookUpRow{"InAParent", {"HOME\\U\\PROJ\\pdrlint.toml"}, {}, {}, true},
        LookUpRow{"InTheCheckoutsTop",
                  {"HOME\\U\\PROJ\\pdrlint.toml"},
                  {"HOME\\U\\PROJ\\.git"},
                  {},
                  true},
        LookUpRow{
            "AboveTheCheckout", {"HOME\\U\\pdrlint.toml"}, {"HOME\\U\\PROJ\\.git"}, {}, false},
        LookUpRow{"AboveTheSubmissionsGit",
                  {"HOME\\U\\PROJ\\pdrlint.toml"},
                  {"HOME\\U\\PROJ\\SUB\\.git"},
                  {},
                  false},
        LookUpRow{"InTheHome", {"HOME\\U\\pdrlint.toml"}, {}, {}, true},
        LookUpRow{"AboveTheHome", {"HOME\\pdrlint.toml"}, {}, {}, false},
        LookUpRow{"NoConfig", {"HOME\\U\\PROJ\\pdrlint.toml"}, {}, {"--no-config"}, false},
        LookUpRow{"ConfigGiven", {"ELSEWHERE.TOML"}, {}, {"--config", "ELSEWHERE.TOML"}, true},
        LookUpRow{
            "CommandLineWins", {"HOME\\U\\PROJ\\pdrlint.toml"}, {}, {"--ignore=PDR5"}, false}),
    lint::RowName());

TEST(PdrlintConfig, AMalformedConfigurationIsAUsageErrorNamingFileLineAndKey) {
    FakeSystem system;
    failing_file(system);
    system.files["pdrlint.toml"] = "select = [\"PDR1\"]\nignore = [\"PDR3\", 7]\n";
    const LintRun run = run_lint(system, {"MYPROG.PDR"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "pdrlint: pdrlint.toml:2: ignore: expected a list of codes, such as [\"PDR5\"]\n"
              "Run pdrlint --help for the options.\n");
    EXPECT_EQ(run.out, "");
    // The malformed file is not read at all with this option, so the run gets as far as the
    // finding and ends with 1 instead of 2.
    EXPECT_EQ(run_lint(system, {"MYPROG.PDR", "--no-config"}).status, 1);
    // The malformed pdrlint.toml is still in the folder, yet the message is about NONE.TOML: a
    // configuration given by name takes the place of the look-up. Being named, it must also exist.
    const LintRun missing = run_lint(system, {"MYPROG.PDR", "--config", "NONE.TOML"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.err.starts_with("pdrlint: NONE.TOML: cannot be read")) << missing.err;
}

TEST(PdrlintConfig, LeftoversAndExcludedFilesAreNotExpectedInTheFileList) {
    FakeSystem system;
    system.files["README.PDR"] = Description().bytes();
    // TESTPROG.EXE is in the file list. Of the others, which the list does not name, only out.txt
    // is to be reported; editor copies and system files are passed over.
    for (const char* beside :
         {"TESTPROG.EXE", "README.PDR~", ".README.PDR.swp", "README.BAK", ".editorconfig",
          "Thumbs.db", "desktop.ini", ".DS_Store", "out.txt"}) {
        system.files[beside] = "";
    }
    const LintRun plain = run_lint(system, {});
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(plain.out.find("\"out.txt\""), std::string::npos) << plain.out;
    // Equal first and last positions mean that the code occurs no more than once, and the check
    // above has shown that out.txt is reported.
    EXPECT_EQ(plain.out.find("[" + std::string(code_id(FindingCode::file_not_listed)) + "]"),
              plain.out.rfind("[" + std::string(code_id(FindingCode::file_not_listed)) + "]"))
        << "only out.txt is unlisted: " << plain.out;
    // The pattern in capitals matches out.txt, so case is ignored. The configuration file itself
    // now lies in the folder as well and must not be reported either.
    system.files[".pdrlint.toml"] = "exclude-files = [\"*.TXT\"]\n";
    EXPECT_EQ(run_lint(system, {}).out, "README.PDR: passes; pdrchk.exe will stamp it\n");
}

TEST(PdrlintOutput, GithubWorkflowCommandsExactly) {
    FakeSystem system;
    // The comma in the name is deliberate: it separates properties in a workflow command and has
    // to appear there as %2C, while the closing line shows it plainly. TESTPROG.EXE is left out so
    // that a warning with a note is printed, whose line break becomes %0A.
    system.files["MY,PROG.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    const LintRun run = run_lint(system, {"MY,PROG.PDR", "--output-format=github"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "::error file=MY%2CPROG.PDR,line=3,title=PDR302::the version is required\n"
              "::warning file=MY%2CPROG.PDR,line=36,title=PDR503::a file named in the list is "
              "not there%0Anote: \"TESTPROG.EXE\" is not in the description's folder\n"
              "MY,PROG.PDR: 1 error, 1 warning\n");
}

TEST(PdrlintOutput, StatisticsCountEachCodeCommonestFirst) {
    FakeSystem system;
    system.files["IN\\A\\README.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    system.files["IN\\B\\README.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    // Only the second folder has the listed file. The version is thus missing twice and the file
    // once, which gives two different counts to sort.
    system.files["IN\\B\\TESTPROG.EXE"] = "";
    system.directories.insert("IN\\A");
    system.directories.insert("IN\\B");
    // Quiet drops the lines on each file and leaves the table, with tabs between count, code and
    // text.
    const LintRun run = run_lint(system, {"IN\\A", "IN\\B", "--statistics", "--quiet"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "2\tPDR302\tthe version is required\n"
              "1\tPDR503\ta file named in the list is not there\n");
}

TEST(PdrlintOutput, ListCodesGivesEveryCodeItsSeverityAndShortText) {
    FakeSystem system;
    const LintRun run = run_lint(system, {"--list-codes"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("PDR101\terror\tline is longer than 75 characters\n"))
        << run.out;
    std::size_t lines = 0;
    // Codes are taken as consecutive numbers from 0 to kLastFindingCode. That constant must name
    // the last code, or the total below no longer matches the list.
    for (auto index = 0; index <= static_cast<int>(kLastFindingCode); ++index) {
        const auto code = static_cast<FindingCode>(index);
        const std::string start =
            std::string(code_id(code)) + '\t' +
            (help_of(code).severity == Severity::error ? "error" : "warning") + '\t';
        // The code has to stand at the beginning of a line: either the output starts with it, or a
        // line end comes before it.
        EXPECT_TRUE(run.out.starts_with(start) || run.out.find("\n" + start) != std::string::npos)
            << start;
        ++lines;
    }
    // As many line ends as codes means that there is no heading, no blank line and no code listed
    // twice.
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')), lines);
}

TEST(PdrlintOutput, QuietPrintsOnlyTheFindings) {
    FakeSystem system;
    failing_file(system);
    system.directories.insert("B");
    system.files["B\\README.PDR"] = Description().bytes();
    system.files["B\\TESTPROG.EXE"] = "";
    // The second folder passes, so it has no finding, and quiet leaves out its closing line as
    // well as the error count of the first file.
    const LintRun run = run_lint(system, {"MYPROG.PDR", "B", "-q"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "MYPROG.PDR:3: error: the version is required [PDR302]\n");
    const LintRun json = run_lint(system, {"MYPROG.PDR", "B", "-q", "--format=json"});
    EXPECT_EQ(json.out.find("\"summary\""), std::string::npos) << json.out;
    // With one finding and no summary the whole output is a single JSON object, which is what lets
    // it be parsed in one go.
    EXPECT_EQ(nlohmann::json::parse(json.out)["code"], "PDR302");
}

TEST(PdrlintOutput, OutputFileTakesWhatStandardOutputWouldHold) {
    FakeSystem system;
    failing_file(system);
    const LintRun run = run_lint(system, {"MYPROG.PDR", "-o", "LINT.TXT"});
    // Sending the output to a file does not alter the exit status.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(system.files["LINT.TXT"],
              "MYPROG.PDR:3: error: the version is required [PDR302]\n"
              "MYPROG.PDR: 1 error\n");
    // The finished output stands under its own name, and no new file may be left over from writing
    // it.
    EXPECT_EQ(system.new_files_left, 0);
    // The output of an earlier run beside the description is not the author's to list.
    EXPECT_EQ(run_lint(system, {"MYPROG.PDR", "-o", "LINT.TXT", "--quiet"}).status, 1);
    // The closing line of the earlier run is gone, so the file is replaced and not appended to.
    EXPECT_EQ(system.files["LINT.TXT"], "MYPROG.PDR:3: error: the version is required [PDR302]\n");
}

TEST(PdrlintOutput, ColoursFollowTheEnvironmentUnlessTheOptionSays) {
    struct Row {
        std::map<std::string, std::string> environment;
        // Whether the fake reports its output as a terminal.
        bool terminal;
        std::vector<std::string> args;
        // Whether an escape byte is expected in the output.
        bool colored;
    };
    // The option decides first, then NO_COLOR, then the forcing variables, and TERM counts only
    // after those. An empty FORCE_COLOR and a CLICOLOR_FORCE of 0 force nothing. The github format
    // stays plain even when colour is forced, since its lines are read by a program.
    const Row rows[] = {
        {{{"FORCE_COLOR", "1"}}, false, {}, true},
        {{{"FORCE_COLOR", ""}}, false, {}, false},
        {{{"CLICOLOR_FORCE", "1"}}, false, {}, true},
        {{{"CLICOLOR_FORCE", "0"}}, false, {}, false},
        {{{"TERM", "dumb"}}, true, {}, false},
        {{{"TERM", "xterm"}}, true, {}, true},
        {{{"TERM", "dumb"}, {"FORCE_COLOR", "1"}}, true, {}, true},
        {{{"NO_COLOR", "1"}, {"FORCE_COLOR", "1"}}, false, {}, false},
        {{{"FORCE_COLOR", "1"}}, false, {"--color=never"}, false},
        {{{"TERM", "dumb"}}, true, {"--color=always"}, true},
        {{{"FORCE_COLOR", "1"}}, false, {"--format=github"}, false},
    };
    for (const Row& row : rows) {
        FakeSystem system;
        failing_file(system);
        system.environment = row.environment;
        system.terminal = row.terminal;
        std::vector<std::string> args = {"MYPROG.PDR"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const LintRun run = run_lint(system, args);
        // The failure message reads the first variable of the row, so no row may have an empty
        // environment.
        EXPECT_EQ(run.out.find('\x1b') != std::string::npos, row.colored)
            << row.environment.begin()->first << " " << row.terminal;
    }
}

TEST(PdrlintOutput, TextLinesEndInCrLfOnWindows) {
    FakeSystem system;
    // These two settings make the fake behave as Windows; the other tests here leave them alone
    // and expect plain LF.
    system.separators = "\\/";
    system.ignore_case = true;
    failing_file(system);
    EXPECT_EQ(run_lint(system, {"MYPROG.PDR"}).out,
              "MYPROG.PDR:3: error: the version is required [PDR302]\r\n"
              "MYPROG.PDR: 1 error\r\n");
    // JSON keeps LF on this system too; only the text format follows the platform.
    const std::string json = run_lint(system, {"MYPROG.PDR", "--format=json"}).out;
    EXPECT_EQ(json.find('\r'), std::string::npos);
    // The fixed text of standard input keeps its own line ends: no CR is doubled.
    std::string lf = Description().bytes();
    // Without its CRs the text needs a fix of its line ends. The result must equal the original
    // exactly, so an output that added a CR to each LF again would fail.
    std::erase(lf, '\r');
    system.in = lf;
    EXPECT_EQ(run_lint(system, {"--fix", "-"}).out, Description().bytes());
}

// An editor's "fix on save": the text in, the fixed text out, the findings beside.
TEST(PdrlintStandardInput, FixDashWritesTheFixedTextToStandardOutput) {
    FakeSystem system;
    std::string lf = Description().bytes();
    std::erase(lf, '\r');
    system.in = lf;
    const LintRun fixed = run_lint(system, {"--fix", "-"});
    // Standard output carries the text and nothing else, because an editor puts it in place of the
    // buffer. The report therefore goes to the error stream.
    EXPECT_EQ(fixed.out, Description().bytes());
    EXPECT_NE(fixed.err.find("<stdin>: passes"), std::string::npos) << fixed.err;
    EXPECT_NE(fixed.err.find("<stdin>: fixed: line ends"), std::string::npos) << fixed.err;
    EXPECT_EQ(fixed.status, 0);
    system.in = Description().bytes();
    // The text is written in full even when nothing was fixed; an empty output would empty the
    // editor's buffer.
    EXPECT_EQ(run_lint(system, {"--fix", "-"}).out, Description().bytes());  // nothing to fix
    system.in = lf;
    const LintRun diff = run_lint(system, {"--diff", "-"});
    EXPECT_TRUE(diff.out.starts_with("--- ")) << diff.out;
    // The line differs from the input only in its line end and still appears as an added line.
    EXPECT_NE(diff.out.find("\n+     :PROGRAM NAME:"), std::string::npos) << diff.out;
    // Standard output can hold just one fixed text, so a second file is refused, and so is a
    // format that would need the same stream for its findings.
    EXPECT_EQ(run_lint(system, {"--fix", "-", "OTHER.PDR"}).status, 2);
    EXPECT_EQ(run_lint(system, {"--fix", "-", "--format=sarif"}).status, 2);
}

TEST(PdrlintStandardInput, StdinFilenameNamesTheTextAndItsFolder) {
    FakeSystem system;
    system.directories.insert("SUB");
    // The description is not in this folder; only its neighbours are. They show whether the file
    // list is checked against the folder of the given name: this one is found, EXTRA.DAT is
    // reported as unlisted, and the editor's copy is passed over.
    system.files["SUB\\TESTPROG.EXE"] = "";
    system.files["SUB\\EXTRA.DAT"] = "";
    system.files["SUB\\README.PDR~"] = "";
    system.in = Description().set(2, {":VERSION:"}).bytes();
    const LintRun run = run_lint(system, {"-", "--stdin-filename", "SUB\\README.PDR"});
    EXPECT_EQ(run.status, 1);
    // Only the first line is compared, because further findings about the folder follow it.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "SUB\\README.PDR:3: error: the version is required [PDR302]");
    EXPECT_NE(run.out.find("\"EXTRA.DAT\""), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("README.PDR~"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("[PDR503]"), std::string::npos) << run.out;
    // Its folder's configuration applies, as to a file that lies there.
    system.files["SUB\\pdrlint.toml"] = "ignore = [\"PDR302\"]\n";
    // The input is not set again after the first run; the test needs the same text to be read a
    // second time.
    EXPECT_NE(
        run_lint(system, {"-", "--stdin-filename", "SUB\\README.PDR"}).out.find("1 ignored error"),
        std::string::npos);
}

TEST(PdrlintUnstamp, RemovesTheStampSoPdrchkCanStampAgain) {
    const std::string original = Description().bytes();
    Session session(original);
    session.run();
    FakeSystem& system = session.system;
    // Makes sure that the first run did stamp the file; otherwise the comparison after --unstamp
    // would hold without anything being removed.
    ASSERT_NE(session.file(), original);
    // Without a path the option takes README.PDR in the current folder. The file must come back
    // byte for byte, since only then can it be stamped as before.
    const LintRun run = run_lint(system, {"--unstamp"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(session.file(), original);
    EXPECT_EQ(run.err,
              "pdrlint: README.PDR: the stamp's three lines are removed; pdrchk.exe can stamp it "
              "again\n");
    // Removing a stamp twice does no harm: a file without one counts as done, with status 0 and
    // its bytes untouched.
    const LintRun again = run_lint(system, {"--unstamp", "README.PDR"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "pdrlint: README.PDR: carries no stamp; nothing was changed\n");
    EXPECT_EQ(session.file(), original);
    EXPECT_EQ(run_lint(system, {"--unstamp", "MISSING.PDR"}).status, 2);
    // Fixing and unstamping are refused together, as a usage error.
    EXPECT_EQ(run_lint(system, {"--unstamp", "--fix"}).status, 2);
}

TEST(PdrlintUnstamp, AFolderMeansItsReadmePdr) {
    const std::string original = Description().bytes();
    Session session(original);
    session.run();
    FakeSystem& system = session.system;
    system.directories.insert("SUB");
    // A copy of the stamped file, so both files carry a stamp and the test can tell which of them
    // was changed.
    system.files["SUB\\README.PDR"] = session.file();
    EXPECT_EQ(run_lint(system, {"--unstamp", "SUB"}).status, 0);
    EXPECT_EQ(system.files["SUB\\README.PDR"], original);
    EXPECT_NE(system.files["README.PDR"], original);  // only the one named
}

TEST(PdrlintUnstamp, AFileNobodyMayWriteKeepsItsStamp) {
    Session session(Description().bytes());
    session.run();
    const std::string stamped = session.file();
    // Marked read-only after the stamping run, which has to be able to write.
    session.system.read_only.insert("README.PDR");
    const LintRun run = run_lint(session.system, {"--unstamp"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(session.file(), stamped);
    EXPECT_NE(run.err.find("the file is unchanged"), std::string::npos) << run.err;
}

TEST(PdrlintUnstamp, TheHintOfAStampThatNoLongerVerifiesNamesIt) {
    Session session(Description().bytes());
    session.run();
    // Changes the content below an existing stamp, so its identifier no longer fits the text. The
    // search must succeed: replace throws when it is given npos as the position.
    session.file().replace(session.file().find("TESTPROG"), 8, "TESTPROGRAM");
    const LintRun run = run_lint(session.system, {});
    EXPECT_EQ(run.status, 1);
    // The output has to name the option that removes the outdated stamp, as the file cannot be
    // stamped again while it is there.
    EXPECT_NE(run.out.find("pdrlint --unstamp"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace pdrchk::testing
