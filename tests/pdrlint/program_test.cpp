// Whole runs of pdrlint against the in-memory fake: what it prints, its exit status, and what
// --fix does to the file.
#include "pdrlint/program.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "checks/findings.h"
#include "intake/archive_scan.h"
#include "support/description.h"
#include "support/fake_system.h"
#include "support/lint_run.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

TEST(PdrlintRun, PassingFileExitsZeroWithTheClosingLine) {
    FakeSystem system;
    system.files["README.PDR"] = Description().bytes();
    system.files["TESTPROG.EXE"] = "";  // the file its list names
    const LintRun run = run_lint(system, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "README.PDR: passes; pdrchk.exe will stamp it\n");
}

// A command line of paths alone is read without the option parser; it must mean exactly what
// the parser makes of the same paths after "--".
TEST(PdrlintRun, PathsAloneMeanWhatTheParserMakesOfThem) {
    // The rows cover no path, a passing file, a missing one, a passing and a failing file
    // together, a folder, and an empty string as a path. Between them they reach successful,
    // failing and unreadable results, so the comparison is not just of one happy case.
    const std::vector<std::vector<std::string>> command_lines = {
        {}, {"README.PDR"}, {"MISSING.PDR"}, {"README.PDR", "OTHER.PDR"}, {"SUB"}, {""}};
    for (const std::vector<std::string>& paths : command_lines) {
        // A new fake for each command line keeps one row's state out of the next. The two runs of
        // a row can share it, since neither is given --fix and so the descriptions stay as they
        // were set up.
        FakeSystem system;
        system.files["README.PDR"] = Description().bytes();
        system.files["OTHER.PDR"] = Description().set(2, {":VERSION:"}).bytes();
        system.directories.insert("SUB");
        system.files["SUB\\README.PDR"] = Description().bytes();
        const LintRun alone = run_lint(system, paths);
        // After "--" the parser takes what follows as paths, so the same words reach the run by
        // the longer way. For the first row that leaves "--" alone, which must act like an empty
        // command line.
        std::vector<std::string> parsed = {"--"};
        parsed.insert(parsed.end(), paths.begin(), paths.end());
        const LintRun through_parser = run_lint(system, parsed);
        EXPECT_EQ(alone.status, through_parser.status) << ::testing::PrintToString(paths);
        EXPECT_EQ(alone.out, through_parser.out) << ::testing::PrintToString(paths);
        EXPECT_EQ(alone.err, through_parser.err) << ::testing::PrintToString(paths);
    }
}

// Only --fix without --diff opens a description for writing; a shared lock works on the rest.
TEST(PdrlintRun, OnlyFixOpensForWriting) {
    struct Row {
        std::vector<std::string> args;
        FileAccess access;
    };
    const Row rows[] = {{{}, FileAccess::read},
                        {{"--diff"}, FileAccess::read},
                        {{"--fix", "--diff"}, FileAccess::read},
                        {{"-r", "IN"}, FileAccess::read},
                        {{"--fix"}, FileAccess::read_write}};
    for (const Row& row : rows) {
        FakeSystem system;
        // LF line ends give --fix something to mend. The same faulty text stands in the current
        // folder and under IN\A, so the row with -r meets the same fault as the rows without a
        // path.
        system.files["README.PDR"] = lf_only(Description().bytes());
        system.directories = {"IN", "IN\\A"};
        system.files["IN\\A\\README.PDR"] = lf_only(Description().bytes());
        run_lint(system, row.args);
        // Stops the test here if nothing was opened, because back() on an empty container is
        // undefined behaviour.
        ASSERT_FALSE(system.accesses.empty());
        EXPECT_EQ(system.accesses.back(), row.access) << ::testing::PrintToString(row.args);
    }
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

// Status 2 is for runs that could check nothing, as against 1 for a description with errors. The
// reason goes to the error stream and standard output stays empty, so whoever reads the findings
// from a pipe gets no stray text.
TEST(PdrlintRun, WhatCannotBeReadExitsTwo) {
    FakeSystem system;
    system.devices.insert("PIPE");
    system.directories.insert("EMPTY");
    struct Row {
        std::vector<std::string> args;
        std::string err;
    };
    // The last row has no arguments: the folder is then shown as ".", and the message is the one a
    // named folder without a README.PDR gets.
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
    // A value that --format does not know shares status 2 with unreadable input; just the status
    // is compared here, not the wording.
    EXPECT_EQ(run_lint(system, {"--format=xml"}).status, 2);
}

// Text from standard input is labelled <stdin> and has no folder to compare its file list with.
// That is why the expected output has no PDR503 warning, although the fake holds no TESTPROG.EXE.
TEST(PdrlintRun, DashReadsOneDescriptionFromStandardInput) {
    FakeSystem system;
    system.in = Description().set(2, {":VERSION:"}).bytes();
    const LintRun run = run_lint(system, {"-"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "<stdin>:3: error: the version is required [PDR302]\n"
              "<stdin>: 1 error\n");
    system.in = Description().bytes();
    EXPECT_EQ(run_lint(system, {"-"}).status, 0);
    // A read error on standard input gives 2, like a path that cannot be read, and not the 0 or 1
    // of a checked description.
    system.stdin_fails = true;
    EXPECT_EQ(run_lint(system, {"-"}).status, 2);
}

// Codes are accepted in lower case and printed in upper case: "pdr101" is answered under "PDR101".
// A code that does not exist, such as PDR999, gives status 2.
TEST(PdrlintRun, ExplainPrintsTheCodesExplanationAndFix) {
    FakeSystem system;
    const LintRun run = run_lint(system, {"--explain", "pdr101"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("PDR101: line is longer than 75 characters (error)\n\n"))
        << run.out;
    EXPECT_NE(run.out.find("\n\nFix: "), std::string::npos);
    EXPECT_EQ(run_lint(system, {"--explain", "PDR999"}).status, 2);
    // There is no description to take a title from here, so the heading is expected to show the
    // placeholder <title> as it stands.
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
    // Keeps a PDR503 warning out of the output; with it there would be a third object and the
    // count of two below would fail.
    system.files["TESTPROG.EXE"] = "";
    system.files["README.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    const LintRun run = run_lint(system, {"--format=json"});
    std::vector<nlohmann::json> objects;
    std::size_t start = 0;
    // Cuts the output at each newline and parses every piece on its own, so an object spread over
    // several lines would throw in parse(). Text after the last newline would not be looked at, so
    // each object needs its own line end.
    for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
        objects.push_back(nlohmann::json::parse(run.out.substr(start, end - start)));
    }
    // Must be an ASSERT: the lines below index objects[0] and objects[1], which would be out of
    // range with fewer objects.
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
    // The rules list is the full catalogue and not just the codes found in this run. Codes number
    // from zero, so the last one's value plus 1 is their count, and a newly added code is covered
    // once kLastFindingCode moves with it.
    EXPECT_EQ(log["runs"][0]["tool"]["driver"]["rules"].size(),
              static_cast<std::size_t>(kLastFindingCode) + 1);
    EXPECT_EQ(log["runs"][0]["results"][0]["ruleId"], "PDR302");
}

TEST(PdrlintFix, LfLineEndsBecomeCrLfAndTheFilePasses) {
    FakeSystem system;
    system.files["README.PDR"] = lf_only(Description().bytes());
    // The run without --fix shows that LF line ends really are an error; otherwise the 0 after the
    // fix would prove nothing.
    const LintRun before = run_lint(system, {});
    EXPECT_EQ(before.status, 1);
    const LintRun fixed = run_lint(system, {"--fix"});
    EXPECT_EQ(fixed.status, 0) << fixed.out;
    // The result must equal the CR LF text byte for byte, which also shows that the fix touched
    // nothing but the line ends.
    EXPECT_EQ(system.files["README.PDR"], Description().bytes());
    EXPECT_NE(fixed.out.find("fixed: line ends changed to CR LF"), std::string::npos) << fixed.out;
    // Fixes are written through a copy, and none may remain once the run is over.
    EXPECT_EQ(system.copies_left, 0);
}

// A closing line of spaces in a file with LF line ends is one line until its line ends are
// fixed: one run fixes both, and a second finds nothing left to fix.
TEST(PdrlintFix, LoneLfFileReachesItsFixedPointInOneRun) {
    std::vector<std::string> lines = Description().lines();
    const auto closing = static_cast<std::size_t>(Description().title_line(3) - 2);
    // Guards the index arithmetic above: if the layout of Description changes and this line is no
    // longer the empty one before a title, the test stops here and does not put spaces over some
    // other line.
    ASSERT_EQ(lines[closing], "");
    lines[closing] = "     ";
    FakeSystem system;
    system.files["README.PDR"] = lf_only(crlf_lines(lines));
    system.files["TESTPROG.EXE"] = "";
    const LintRun fixed = run_lint(system, {"--fix"});
    EXPECT_EQ(fixed.status, 0) << fixed.out;
    // Equality with the untouched description proves both repairs at once: the five spaces are
    // gone and the line ends are CR LF.
    EXPECT_EQ(system.files["README.PDR"], Description().bytes()) << fixed.out;
    EXPECT_NE(fixed.out.find("fixed: spaces removed from empty lines: 1 line"), std::string::npos)
        << fixed.out;
    // The counter runs on over the life of the fake, so the second run is compared with its value
    // after the first. An unchanged count means that no copy was even begun, which is stronger
    // than finding the same bytes in the file.
    const int copies = system.copies_started;
    const LintRun again = run_lint(system, {"--fix"});
    EXPECT_EQ(again.out, "README.PDR: passes; pdrchk.exe will stamp it\n");
    EXPECT_EQ(system.copies_started, copies);
}

// With both options given, --diff wins: the change is shown as a unified diff, the file keeps its
// LF line ends, and no copy is started.
TEST(PdrlintFix, DiffShowsTheFixAndWritesNothing) {
    FakeSystem system;
    const std::string original = lf_only(Description().bytes());
    system.files["README.PDR"] = original;
    const LintRun run = run_lint(system, {"--fix", "--diff"});
    EXPECT_NE(run.out.find("--- a/README.PDR\n+++ b/README.PDR\n"), std::string::npos) << run.out;
    EXPECT_EQ(system.files["README.PDR"], original);
    EXPECT_EQ(system.copies_started, 0);
}

TEST(PdrlintFix, StampedFileIsNeverChanged) {
    // A real session puts the stamp in, so the test does not depend on a stamp written out by
    // hand.
    Session session(Description().bytes());
    session.run();
    std::string stamped = session.file();
    stamped.insert(0, "\xEF\xBB\xBF");  // something a fix would remove
    FakeSystem system;
    system.files["README.PDR"] = stamped;
    run_lint(system, {"--fix"});
    // The added bytes, a UTF-8 byte order mark, must still be there: for a stamped file even a
    // harmless-looking repair is held back, and no copy is begun.
    EXPECT_EQ(system.files["README.PDR"], stamped);
    EXPECT_EQ(system.copies_started, 0);
}

TEST(PdrlintFix, FailedWriteLeavesTheFileAsItWas) {
    FakeSystem system;
    const std::string original = lf_only(Description().bytes());
    system.files["README.PDR"] = original;
    // The failure comes at the commit, when the copy has been made but has not yet taken the
    // file's place. So the old text must survive, the copy must be cleared away, and the status is
    // 1 because the faults are still in the file.
    system.failing_step = CopyStep::commit;
    const LintRun run = run_lint(system, {"--fix"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(system.files["README.PDR"], original);
    EXPECT_NE(run.out.find("could not write the fixes"), std::string::npos) << run.out;
    EXPECT_EQ(system.copies_left, 0);
}

// A fixed file whose folder cannot be flushed is in place: the run says so and reports what
// the fixed text holds, not the faults the fixes mended.
TEST(PdrlintFix, FixesInPlaceButNotFlushedAreReportedAsWritten) {
    FakeSystem system;
    const std::string original = lf_only(Description().bytes());
    system.files["README.PDR"] = original;
    system.files["TESTPROG.EXE"] = "";
    // This step comes after the commit, so unlike in the test before, the new text is already in
    // place when the failure happens. The run must therefore not claim that the fixes could not be
    // written, nor report PDR105 from the text it replaced.
    system.failing_step = CopyStep::sync_folder;
    const LintRun run = run_lint(system, {"--fix"});
    EXPECT_NE(system.files["README.PDR"], original);
    EXPECT_NE(run.out.find("the fixes are written but not safe on disk"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("could not write the fixes"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("[PDR105]"), std::string::npos) << run.out;
}

TEST(PdrlintRun, ColoursOnlyOnATerminalWithoutNoColor) {
    FakeSystem system;
    system.files["README.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    // The four runs share one fake and build on each other, so their order matters: no terminal
    // gives no colour, a terminal turns it on, NO_COLOR turns it off again, and --color=always
    // overrides NO_COLOR. The character \x1b opens each terminal escape sequence, so finding one
    // is enough.
    EXPECT_EQ(run_lint(system, {}).out.find('\x1b'), std::string::npos);
    system.terminal = true;
    EXPECT_NE(run_lint(system, {}).out.find('\x1b'), std::string::npos);
    system.environment["NO_COLOR"] = "1";
    EXPECT_EQ(run_lint(system, {}).out.find('\x1b'), std::string::npos);
    EXPECT_NE(run_lint(system, {"--color=always"}).out.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace pdrchk::testing

namespace pdrchk::testing {
namespace {

// A vendor's intake: two folder submissions that pass and fail, one further down, a pipe, a
// folder nobody may list, and a link back to the top.
void fill_intake(FakeSystem& system) {
    // Later tests compare exact totals that rest on this tree. As it stands it has four
    // submissions: A, B, C\D and LOCKED. IN and IN\C merely hold others, and the pipe and the
    // unfollowed link get no row. A change here alters summaries, reports and shard counts below.
    for (const char* folder : {"IN", "IN\\A", "IN\\B", "IN\\C", "IN\\C\\D", "IN\\LOCKED"}) {
        system.directories.insert(folder);
    }
    system.files["IN\\A\\README.PDR"] = Description().bytes();
    system.files["IN\\A\\TESTPROG.EXE"] = "";
    system.files["IN\\B\\readme.pdr"] = Description().set(2, {":VERSION:"}).bytes();
    system.files["IN\\B\\TESTPROG.EXE"] = "";
    // Not in the description's list, so B gets a PDR504 warning beside its version error.
    system.files["IN\\B\\EXTRA.DAT"] = "";
    system.files["IN\\C\\D\\README.PDR"] = Description().bytes();
    system.files["IN\\C\\D\\TESTPROG.EXE"] = "";
    system.links["IN\\C\\LOOP"] = "IN";
    system.devices.insert("IN\\FIFO");
    system.unlistable.insert("IN\\LOCKED");
}

TEST(PdrlintTree, FolderPathMeansItsReadmePdr) {
    FakeSystem system;
    fill_intake(system);
    // The folder is given without a file name, and the findings show the name as it is stored,
    // "readme.pdr" in lower case, since the search for README.PDR ignores case.
    const LintRun run = run_lint(system, {"IN\\B"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "IN\\B\\readme.pdr:3: error: the version is required [PDR302]\n"
              "IN\\B\\readme.pdr:35: warning: a file is not in the file list [PDR504]\n"
              "    note: \"EXTRA.DAT\" is in the folder but not in the list\n"
              "IN\\B\\readme.pdr: 1 error, 1 warning\n");
}

TEST(PdrlintTree, RecursiveRunFindsEverySubmissionInPathOrder) {
    FakeSystem system;
    fill_intake(system);
    // Three threads may finish in any order, so the exact text below holds because the output is
    // put in path order. The fake's clock stands still unless clock_step is set, which makes the
    // time a constant 0.0 s.
    const LintRun run = run_lint(system, {"-r", "IN", "-j", "3", "--sort"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "IN\\A\\README.PDR: passes; pdrchk.exe will stamp it\n"
              "IN\\B\\readme.pdr:3: error: the version is required [PDR302]\n"
              "IN\\B\\readme.pdr:35: warning: a file is not in the file list [PDR504]\n"
              "    note: \"EXTRA.DAT\" is in the folder but not in the list\n"
              "IN\\B\\readme.pdr: 1 error, 1 warning\n"
              "IN\\C\\D\\README.PDR: passes; pdrchk.exe will stamp it\n"
              "3 descriptions in 4 folders: 2 pass, 0 stamped, 1 fail; 4 submissions: 3 with "
              "descriptions, 1 unreadable; 0.0 s\n");
    // A folder that cannot be listed is reported on the error stream and counted as the one
    // unreadable submission; the rest of the tree is still checked.
    EXPECT_EQ(run.err, "pdrlint: IN\\LOCKED\\: Permission denied\n");
    // The pipe is never opened, nor is any file of a submission's but its description.
    for (const std::string& opened : system.opened) {
        EXPECT_NE(opened, "IN\\FIFO");
        EXPECT_FALSE(opened.ends_with("TESTPROG.EXE") || opened.ends_with("EXTRA.DAT")) << opened;
    }
}

TEST(PdrlintTree, LinkBackUpIsReportedOnceAndNotFollowed) {
    FakeSystem system;
    fill_intake(system);
    system.unlistable.clear();
    // LOCKED, listed now, is empty: a submission without a description.
    const std::string empty = "pdrlint: IN\\LOCKED: an empty folder\n";
    // Without --follow the link is passed over without a message, so the empty folder is the sole
    // complaint.
    const LintRun plain = run_lint(system, {"-r", "IN"});
    EXPECT_EQ(plain.err, empty);
    const LintRun followed = run_lint(system, {"-r", "--follow", "IN"});
    EXPECT_EQ(followed.err,
              "pdrlint: IN\\C\\LOOP: a symbolic link back to a folder that holds it; not "
              "followed\n" +
                  empty);
    // The total is five and not four because the link that was refused now counts as an unreadable
    // submission. The empty LOCKED is the one "without", and A, B and C\D are the three with
    // descriptions. Had the link been followed, they would have been counted again.
    EXPECT_NE(followed.out.find("3 descriptions in 5 folders: 2 pass, 0 stamped, 1 fail; 5 "
                                "submissions: 3 with descriptions, 1 without, 1 unreadable"),
              std::string::npos)
        << followed.out;
}

TEST(PdrlintTree, CircleOfLinksIsARowWithFollow) {
    FakeSystem system;
    system.directories.insert("IN");
    // Each link names the other, so neither leads to a real folder.
    system.links["IN\\KNOT1"] = "IN\\KNOT2";
    system.links["IN\\KNOT2"] = "IN\\KNOT1";
    // Unfollowed, the links are nothing to check: a PATH with no submission, and said so.
    const LintRun plain = run_lint(system, {"-r", "IN"});
    EXPECT_EQ(plain.err, "pdrlint: IN: no submission in this folder\n");
    EXPECT_EQ(plain.status, 2);
    const LintRun followed = run_lint(system, {"-r", "--follow", "IN"});
    // Status 1 and not 2: with --follow each link is a submission that could not be read, whereas
    // the plain run found no submission at all.
    EXPECT_EQ(followed.status, 1);
    EXPECT_EQ(followed.err,
              "pdrlint: IN\\KNOT1: a symbolic link in a circle of links; not followed\n"
              "pdrlint: IN\\KNOT2: a symbolic link in a circle of links; not followed\n");
    EXPECT_EQ(followed.out,
              "0 descriptions in 2 folders: 0 pass, 0 stamped, 0 fail; 2 submissions: 0 "
              "with descriptions, 2 unreadable; 0.0 s\n");
}

TEST(PdrlintTree, ReportHoldsOneRowPerSubmissionWrittenAtTheEnd) {
    FakeSystem system;
    fill_intake(system);
    // --summary-only drops the findings from the output but not from the report, which still gets
    // its four rows.
    const LintRun run = run_lint(system, {"-r", "IN", "--report=R.CSV", "--summary-only"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "3 descriptions in 4 folders: 2 pass, 0 stamped, 1 fail; 4 submissions: 3 with "
              "descriptions, 1 unreadable; 0.0 s\n");
    // Rows end in CR LF and come in path order. Fields without a value stay empty, so the column
    // count is the same for a pass and for an unreadable folder. LOCKED has a reason in place of
    // an error code, and zero errors, because nothing in it was checked.
    EXPECT_EQ(system.files["R.CSV"],
              "path,verdict,verification_id,errors,warnings,first_error_code,first_error_line,"
              "reason,submission\r\n"
              "IN\\A\\README.PDR,pass,,0,0,,,,IN\\A\r\n"
              "IN\\B\\readme.pdr,fail,,1,1,PDR302,3,,IN\\B\r\n"
              "IN\\C\\D\\README.PDR,pass,,0,0,,,,IN\\C\\D\r\n"
              "IN\\LOCKED\\,unreadable,,0,0,,,Permission denied,IN\\LOCKED\\\r\n");
    EXPECT_EQ(system.new_files_left, 0);
    // With --require-stamp, A no longer counts as "pass" though it has no errors: its verdict
    // becomes "unstamped". JSON writes null where the CSV leaves a field empty. Taking the text up
    // to the first newline compares the first row alone.
    run_lint(system, {"-r", "IN", "--report=R.JSON", "--require-stamp", "-q"});
    EXPECT_EQ(system.files["R.JSON"].substr(0, system.files["R.JSON"].find('\n')),
              R"({"path":"IN\\A\\README.PDR","verdict":"unstamped","verification_id":null,)"
              R"("errors":0,"warnings":0,"first_error_code":null,"first_error_line":null,)"
              R"("reason":null,"submission":"IN\\A"})");
}

TEST(PdrlintTree, TwoRunsGiveTheSameBytesWhateverTheThreads) {
    FakeSystem system;
    fill_intake(system);
    // Forty more folders give eight threads real work to finish out of order. They lack
    // TESTPROG.EXE, so each description prints several lines, and output mixed between two files
    // would show up.
    for (int n = 0; n < 40; ++n) {
        const std::string folder = "IN\\M" + std::to_string(n);
        system.directories.insert(folder);
        system.files[folder + "\\README.PDR"] = Description().bytes();
    }
    // The reports get different names so that the second run does not replace the first before the
    // two are compared.
    const LintRun one = run_lint(system, {"-r", "IN", "-j", "1", "--report=1.CSV"});
    const LintRun many = run_lint(system, {"-r", "IN", "-j", "8", "--report=8.CSV"});
    EXPECT_EQ(one.out, many.out);
    EXPECT_EQ(system.files["1.CSV"], system.files["8.CSV"]);
}

// The Windows build reads no archives: one named is refused, one found in a tree gets a row.
TEST(PdrlintTree, ArchivesInABuildWithoutThemAreNamedNotSkipped) {
    if (lint::archives_supported()) {
        GTEST_SKIP() << "this build reads archives";
    }
    FakeSystem system;
    fill_intake(system);
    system.unlistable.clear();
    // Both the name and the first four bytes mark this as a ZIP file; the rest need not be a real
    // archive, as the build must turn it away without reading it.
    system.files["IN\\PROG.ZIP"] = std::string("PK\x03\x04", 4) + "the rest of an archive";
    const LintRun tree = run_lint(system, {"-r", "IN", "--report=R.CSV"});
    EXPECT_EQ(tree.status, 1);
    // LOCKED, listed now, is empty: a submission without a description.
    EXPECT_EQ(tree.err,
              "pdrlint: IN\\LOCKED: an empty folder\n"
              "pdrlint: IN\\PROG.ZIP: archives are not supported in this build\n");
    EXPECT_NE(system.files["R.CSV"].find("IN\\PROG.ZIP,unreadable,,0,0,,,archives are not "
                                         "supported in this build,IN\\PROG.ZIP\r\n"),
              std::string::npos)
        << system.files["R.CSV"];
    // Named directly, the archive is the whole request, so the run ends with status 2. In the tree
    // above it was one row among others and gave 1.
    const LintRun named = run_lint(system, {"IN\\PROG.ZIP"});
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(named.err, "pdrlint.exe: archives are not supported in this build\n");
}

TEST(PdrlintTree, ExitStatusesOverManyPaths) {
    FakeSystem system;
    fill_intake(system);
    // The rule over several paths: 0 if everything passes, 1 if something fails or cannot be read
    // while another path was checked, and 2 if nothing could be checked. A with a missing path
    // therefore gives 1, but a missing path with the pipe gives 2.
    EXPECT_EQ(run_lint(system, {"IN\\A"}).status, 0);
    EXPECT_EQ(run_lint(system, {"IN\\A", "IN\\B"}).status, 1);
    EXPECT_EQ(run_lint(system, {"IN\\A", "MISSING"}).status, 1);
    EXPECT_EQ(run_lint(system, {"MISSING", "IN\\FIFO"}).status, 2);
    EXPECT_EQ(run_lint(system, {"IN\\C"}).status, 2);  // no description, no -r
    EXPECT_EQ(run_lint(system, {"-r", "IN\\C"}).status, 0);
    // Shards are numbered from 1 up to the total, so the third of two is a usage error and not an
    // empty share.
    EXPECT_EQ(run_lint(system, {"--shard", "3/2", "IN"}).status, 2);
}

TEST(PdrlintTree, FailFastStopsAtTheFirstFailure) {
    FakeSystem system;
    fill_intake(system);
    const LintRun run = run_lint(system, {"-r", "--fail-fast", "IN"});
    EXPECT_EQ(run.status, 1);
    // In path order A passes and B fails, so the run stops with two descriptions counted and C\D
    // must not appear. The test relies on B sorting before C.
    EXPECT_EQ(run.out.find("IN\\C\\D"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 descriptions in 2 folders: 1 pass"), std::string::npos) << run.out;
}

TEST(PdrlintTree, ShardsSplitTheSubmissionsWithoutOverlap) {
    FakeSystem system;
    fill_intake(system);
    system.unlistable.clear();
    std::string joined;
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        run_lint(system, {"-r", "IN", "--shard", shard, "--report=S.JSON"});
        // Each run replaces S.JSON, so its rows must be taken before the next shard. JSON reports
        // have no header row, which is why the pieces can simply be joined.
        joined += system.files["S.JSON"];
    }
    run_lint(system, {"-r", "IN", "--report=ALL.JSON"});
    std::vector<std::string> all;
    std::vector<std::string> parts;
    for (auto [text, lines] : {std::pair{system.files["ALL.JSON"], &all}, {joined, &parts}}) {
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
             at = end + 1) {
            lines->push_back(text.substr(at, end - at));
        }
        // The joined shards are not in path order overall, so both lists are sorted before they
        // are compared. Equality then rules out a submission left out as well as one checked
        // twice, since a repeated row would make the second list longer.
        std::sort(lines->begin(), lines->end());
    }
    EXPECT_EQ(all.size(), 4U);  // A, B, C\D and the empty LOCKED
    EXPECT_EQ(parts, all);
}

// Named folders and files are keyed by their own names: each would otherwise hash as its
// README.PDR alone, all in one shard.
TEST(PdrlintTree, ShardsSplitNamedPathsByTheirNames) {
    FakeSystem system;
    std::vector<std::string> named;
    for (char letter = 'A'; letter <= 'I'; ++letter) {
        const std::string folder = std::string("IN\\") + letter;
        system.directories.insert(folder);
        system.files[folder + "\\README.PDR"] = Description().bytes();
        system.files[folder + "\\TESTPROG.EXE"] = "";
        named.push_back(letter % 2 == 0 ? folder : folder + "\\README.PDR");
    }
    system.directories.insert("IN");
    std::vector<std::string> rows;
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        std::vector<std::string> args = named;
        args.insert(args.end(), {"--shard", shard, "--report=S.CSV"});
        const LintRun run = run_lint(system, args);
        EXPECT_EQ(run.status, 0) << shard << run.err;
        const std::string& report = system.files["S.CSV"];
        // One newline belongs to the header row, hence the minus 1: a report with four newlines
        // holds three submissions.
        const std::size_t rows_here =
            static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n') - 1);
        // Which shard a name falls into depends on its hash, so this holds for these nine names;
        // other letters or fewer folders could leave a shard empty.
        EXPECT_GE(rows_here, 1U) << shard;
        // Starts after the header and takes the text up to the first comma of each row, the path,
        // then jumps past the next newline. After the last row no comma is left and the loop ends.
        // This works because these paths contain no commas that would need quoting.
        for (std::size_t at = report.find('\n') + 1, end;
             (end = report.find(',', at)) != std::string::npos; at = report.find('\n', at) + 1) {
            rows.push_back(report.substr(at, end - at));
        }
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows.size(), named.size());
    // In the sorted list equal paths would be neighbours. Nine rows with no such pair mean that
    // each named path was checked in exactly one shard.
    EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end());
}

TEST(PdrlintTree, NamesShowValidUtf8AndEscapeOtherBytesAndC1Controls) {
    FakeSystem system;
    // Three kinds of name: C3 A9 is valid UTF-8 for an accented e, FF cannot occur in UTF-8 at
    // all, and C2 9B is valid but encodes the control character U+009B, which a terminal could act
    // on.
    for (const char* folder : {"IN", "IN\\Caf\xC3\xA9", "IN\\N\xFF", "IN\\\xC2\x9B"}) {
        system.directories.insert(folder);
    }
    system.files["IN\\Caf\xC3\xA9\\README.PDR"] = Description().bytes();
    system.files["IN\\Caf\xC3\xA9\\TESTPROG.EXE"] = "";
    system.files["IN\\N\xFF\\README.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    system.files["IN\\N\xFF\\TESTPROG.EXE"] = "";
    system.unlistable.insert("IN\\\xC2\x9B");
    const LintRun run = run_lint(system, {"-r", "IN", "--sort"});
    EXPECT_EQ(run.status, 1);
    // The accented name is printed as it is, while the stray byte appears as the four characters
    // \xFF. The doubled backslash in the literal stands for that one printed backslash.
    EXPECT_EQ(run.out,
              "IN\\Caf\xC3\xA9\\README.PDR: passes; pdrchk.exe will stamp it\n"
              "IN\\N\\xFF\\README.PDR:3: error: the version is required [PDR302]\n"
              "IN\\N\\xFF\\README.PDR: 1 error\n"
              "2 descriptions in 3 folders: 1 pass, 0 stamped, 1 fail; 3 submissions: 2 with "
              "descriptions, 1 unreadable; 0.0 s\n");
    EXPECT_EQ(run.err, "pdrlint: IN\\\\xC2\\x9B\\: Permission denied\n");
    // JSON carries a name that is not UTF-8 with U+FFFD in place of its stray byte.
    const LintRun json = run_lint(system, {"-r", "IN", "--sort", "--format=json"});
    EXPECT_EQ(json.status, 1);
    // EF BF BD is U+FFFD in UTF-8. JSON doubles each backslash and the C++ literal doubles it
    // again, so four in the source are one in the path.
    EXPECT_NE(json.out.find("\"IN\\\\N\xEF\xBF\xBD\\\\README.PDR\""), std::string::npos)
        << json.out;
}

TEST(PdrlintTree, ProgressOnlyOnATerminalAndErasedAtTheEnd) {
    FakeSystem system;
    fill_intake(system);
    // Makes time pass in the fake, so that progress comes due during so short a run; with the
    // clock standing still there would be no elapsed time to trigger it.
    system.clock_step = std::chrono::milliseconds(150);
    EXPECT_EQ(run_lint(system, {"-r", "IN", "--no-sort"}).err.find('\r'), std::string::npos);
    system.terminal = true;
    const LintRun shown = run_lint(system, {"-r", "IN"});
    EXPECT_NE(shown.err.find(" done, "), std::string::npos) << shown.err;
    // The carriage return goes back to the start of the line and ESC [ K erases to its end, so
    // nothing of the progress line is left for the shell's prompt to land on.
    EXPECT_TRUE(shown.err.ends_with("\r\x1b[K")) << shown.err;
    // The terminal is still set here, so it is --quiet alone that holds the progress line back.
    EXPECT_EQ(run_lint(system, {"-r", "IN", "--quiet"}).err.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace pdrchk::testing
