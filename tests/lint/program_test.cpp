// Whole runs of pdrlint against the in-memory fake: what it prints, its exit status, and what
// --fix does to the file.
#include "lint/program.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "checks/findings.h"
#include "support/description.h"
#include "support/fake_system.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

// Checks run_pdrlint from the outside, by its exit status, its two output streams and the files
// the fake holds afterwards. A test sets up a FakeSystem, passes it with the arguments to
// run_lint, and compares the LintRun it gets back. Status 0 stands for no errors, with or without
// warnings, 1 for errors in the description, and 2 for a request that could not be carried out.
// The fake outlives a run, so a test may run twice on it and see what the first run left.
struct LintRun {
    int status;
    std::string out;
    std::string err;
};

// Only the two streams are cleared between runs; files, environment and the copy counters carry
// over. The result holds its own copies of the text, so an earlier LintRun stays valid after the
// next run.
LintRun run_lint(FakeSystem& system, std::vector<std::string> args) {
    system.out.clear();
    system.err.clear();
    system.args = std::move(args);
    const int status = lint::run_pdrlint(system);
    return {status, system.out, system.err};
}

TEST(PdrlintRun, PassingFileExitsZeroWithTheClosingLine) {
    FakeSystem system;
    system.files["README.PDR"] = Description().bytes();
    system.files["TESTPROG.EXE"] = "";  // the file its list names
    const LintRun run = run_lint(system, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "README.PDR: passes; pdrchk.exe will stamp it\n");
}

TEST(PdrlintRun, ErrorsExitOneAndNameFileLineAndColumn) {
    FakeSystem system;
    system.files["MYPROG.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    system.files["testprog.exe"] = "";  // names compare ignoring case
    const LintRun run = run_lint(system, {"MYPROG.PDR"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "MYPROG.PDR:3: error: the version is required [PDR302]\n"
              "MYPROG.PDR: 1 error\n");
}

TEST(PdrlintRun, WhatCannotBeReadExitsTwo) {
    FakeSystem system;
    system.devices.insert("PIPE");
    system.directories.insert("EMPTY");
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    // With no argument the current folder is searched, so the last row's message names ".". The
    // fake holds no files at all, so that search fails just as the one in EMPTY does.
    const Row rows[] = {
        {{"MISSING.PDR"}, "pdrlint: MISSING.PDR: no such file or folder\n"},
        {{"PIPE"}, "pdrlint: PIPE: not a regular file (a pipe or a device is never read)\n"},
        {{"EMPTY"}, "pdrlint: EMPTY: no README.PDR in this folder\n"},
        {{}, "pdrlint: .: no README.PDR in this folder\n"},
    };
    for (const Row& row : rows) {
        const LintRun run = run_lint(system, row.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, row.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run_lint(system, {"--format=xml"}).status, 2);
}

TEST(PdrlintRun, ExplainPrintsTheCodesExplanationAndFix) {
    FakeSystem system;
    // The code is accepted in lower case and printed in upper case.
    const LintRun run = run_lint(system, {"--explain", "pdr101"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("PDR101: line is longer than 75 characters (error)\n\n"))
        << run.out;
    EXPECT_NE(run.out.find("\n\nFix: "), std::string::npos);
    EXPECT_EQ(run_lint(system, {"--explain", "PDR999"}).status, 2);
    // No finding is at hand to name a field, so <title> stays in the text here, while a finding's
    // own message has it filled in.
    EXPECT_TRUE(run_lint(system, {"--explain", "PDR201"})
                    .out.starts_with("PDR201: expected the title <title> (error)"));
}

TEST(PdrlintRun, ListedFileThatIsNotThereIsAWarning) {
    FakeSystem system;
    system.files["README.PDR"] = Description().bytes();
    const LintRun run = run_lint(system, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "README.PDR:36: warning: a file named in the list is not there [PDR503]\n"
              "    note: \"TESTPROG.EXE\" is not in the description's folder\n"
              "README.PDR: passes with 1 warning; pdrchk.exe will stamp it\n");
}

TEST(PdrlintRun, JsonIsOneObjectPerLineAndASummary) {
    FakeSystem system;
    // Without this file a PDR503 warning would add a third object to the output.
    system.files["TESTPROG.EXE"] = "";
    system.files["README.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    const LintRun run = run_lint(system, {"--format=json"});
    std::vector<nlohmann::json> objects;
    std::size_t start = 0;
    // Only text that ends in a line feed is parsed: a last object without one would be dropped,
    // and the size check below would then fail.
    for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
        objects.push_back(nlohmann::json::parse(run.out.substr(start, end - start)));
    }
    ASSERT_EQ(objects.size(), 2U);
    EXPECT_EQ(objects[0]["code"], "PDR302");
    EXPECT_EQ(objects[0]["line"], 3);
    EXPECT_EQ(objects[1]["summary"], true);
    EXPECT_EQ(objects[1]["errors"], 1);
}

TEST(PdrlintRun, SarifListsEveryRuleAndTheResults) {
    FakeSystem system;
    system.files["README.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    const LintRun run = run_lint(system, {"--format=sarif"});
    const nlohmann::json log = nlohmann::json::parse(run.out);
    EXPECT_EQ(log["version"], "2.1.0");
    // Codes count from 0, so the last one plus 1 is the number of rules, whether or not a finding
    // uses them.
    EXPECT_EQ(log["runs"][0]["tool"]["driver"]["rules"].size(),
              static_cast<std::size_t>(kLastFindingCode) + 1);
    EXPECT_EQ(log["runs"][0]["results"][0]["ruleId"], "PDR302");
}

TEST(PdrlintFix, LfLineEndsBecomeCrLfAndTheFilePasses) {
    FakeSystem system;
    system.files["README.PDR"] = lf_only(Description().bytes());
    const LintRun before = run_lint(system, {});
    EXPECT_EQ(before.status, 1);
    const LintRun fixed = run_lint(system, {"--fix"});
    EXPECT_EQ(fixed.status, 0) << fixed.out;
    // Equality with the CR LF original shows that the fix changed the line ends and nothing else.
    EXPECT_EQ(system.files["README.PDR"], Description().bytes());
    EXPECT_NE(fixed.out.find("fixed: line ends changed to CR LF"), std::string::npos) << fixed.out;
    EXPECT_EQ(system.copies_left, 0);
}

TEST(PdrlintFix, DiffShowsTheFixAndWritesNothing) {
    FakeSystem system;
    const std::string original = lf_only(Description().bytes());
    system.files["README.PDR"] = original;
    const LintRun run = run_lint(system, {"--fix", "--diff"});
    EXPECT_NE(run.out.find("--- a/README.PDR\n+++ b/README.PDR\n"), std::string::npos) << run.out;
    EXPECT_EQ(system.files["README.PDR"], original);
    // Unchanged bytes alone would not rule out a write of the same content; a count of zero shows
    // that none was begun.
    EXPECT_EQ(system.copies_started, 0);
}

TEST(PdrlintFix, StampedFileIsNeverChanged) {
    Session session(Description().bytes());
    session.run();
    std::string stamped = session.file();
    // The mark goes in after the stamping run, so there is something to fix; on a file with
    // nothing to mend, the checks below would hold even if stamped files were fixed.
    stamped.insert(0, "\xEF\xBB\xBF");  // something a fix would remove
    FakeSystem system;
    system.files["README.PDR"] = stamped;
    run_lint(system, {"--fix"});
    EXPECT_EQ(system.files["README.PDR"], stamped);
    EXPECT_EQ(system.copies_started, 0);
}

TEST(PdrlintFix, FailedWriteLeavesTheFileAsItWas) {
    FakeSystem system;
    const std::string original = lf_only(Description().bytes());
    system.files["README.PDR"] = original;
    system.failing_step = CopyStep::commit;
    const LintRun run = run_lint(system, {"--fix"});
    // The LF line ends are still in the file, so the run ends with 1, as it would without --fix.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(system.files["README.PDR"], original);
    EXPECT_NE(run.out.find("could not write the fixes"), std::string::npos) << run.out;
    EXPECT_EQ(system.copies_left, 0);
}

TEST(PdrlintRun, ColoursOnlyOnATerminalWithoutNoColor) {
    FakeSystem system;
    system.files["README.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    EXPECT_EQ(run_lint(system, {}).out.find('\x1b'), std::string::npos);
    system.terminal = true;
    EXPECT_NE(run_lint(system, {}).out.find('\x1b'), std::string::npos);
    system.environment["NO_COLOR"] = "1";
    EXPECT_EQ(run_lint(system, {}).out.find('\x1b'), std::string::npos);
    // The terminal and NO_COLOR settings from the steps above still apply, so this run shows that
    // the option wins over NO_COLOR. The order of the four runs matters, as each builds on the
    // state before it.
    EXPECT_NE(run_lint(system, {"--color=always"}).out.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace pdrchk::testing
