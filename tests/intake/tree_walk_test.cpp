// The walk's sorting of a tree into submissions: every file and folder in exactly one, strays a
// row each unless excluded, and the patterns that exclude them.
#include "intake/tree_walk.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "pdrlint/program.h"
#include "support/description.h"
#include "support/fake_system.h"
#include "support/lint_run.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

// One row of the pattern table: matches is the answer expected when the whole of name is held
// against pattern.
struct PatternCase {
    std::string_view pattern;
    std::string_view name;
    bool matches;
};

// A pattern has to cover the whole name: "a*b*c" takes "aXbYbZc", its second star swallowing
// "YbZ", but not "aXbYcZ", where the Z is left over. A star may stand for nothing, a question mark
// may not. A "]" right after "[" is a member of the set, and a "[" that is never closed is an
// ordinary character.
TEST(WalkPatterns, MatchAsAShellDoes) {
    const PatternCase cases[] = {
        {"index.txt", "index.txt", true},
        {"index.txt", "index.txt2", false},
        {"*.sfv", "DISK1.sfv", true},
        {"*.sfv", ".sfv", true},
        {"*.sfv", "DISK1.sfv.zip", false},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYcZ", false},
        {"?.ZIP", "A.ZIP", true},
        {"?.ZIP", ".ZIP", false},
        {"[ab]1", "b1", true},
        {"[ab]1", "c1", false},
        {"[!ab]1", "c1", true},
        {"[!ab]1", "a1", false},
        {"DISK[0-9]", "DISK7", true},
        {"DISK[0-9]", "DISKA", false},
        {"[]]x", "]x", true},
        {"[x", "[x", true},
        {"", "", true},
        {"", "a", false},
        {"**.txt", "a.txt", true},
        {"*a", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", false},
    };
    for (const PatternCase& c : cases) {
        EXPECT_EQ(lint::matches_pattern(c.pattern, c.name), c.matches)
            << c.pattern << " against " << c.name;
    }
}

// The last ending decides, so "A.ZIP.TXT" is no archive, and something must stand before it:
// ".zip" is all ending and "ZIP" has no dot.
TEST(WalkPatterns, ArchivesAreKnownByTheirEndingsInAnyCase) {
    for (const char* name : {"A.ZIP", "a.zip", "B.tar.gz", "C.TGZ", "D.7z", "E.rar", "F.LZH"}) {
        EXPECT_TRUE(lint::has_archive_name(name)) << name;
    }
    for (const char* name : {"index.txt", "PROG.EXE", ".zip", "ZIP", "A.ZIP.TXT", "README.PDR"}) {
        EXPECT_FALSE(lint::has_archive_name(name)) << name;
    }
}

using Ran = ReportRun;

// The run, with its report's rows below the header.
Ran run(FakeSystem& system, std::vector<std::string> args) {
    Ran ran = run_with_report(system, std::move(args));
    ran.report.erase(0, ran.report.find('\n') + 1);
    return ran;
}

// A vendor's intake with each kind of place the definition names.
void fill_intake(FakeSystem& system) {
    // Parents are listed as well as the folders in them. IN, IN\DAY and IN\NESTED only group
    // others and get no row of their own.
    for (const char* folder :
         {"IN", "IN\\A", "IN\\DAY", "IN\\DAY\\P", "IN\\DAY\\P\\SRC", "IN\\EMPTY", "IN\\NODESC",
          "IN\\NODESC\\SUB", "IN\\NESTED", "IN\\NESTED\\Q"}) {
        system.directories.insert(folder);
    }
    // The description passes without a warning only while TESTPROG.EXE lies beside it; the tests
    // that remove or lack that file expect one warning.
    system.files["IN\\A\\README.PDR"] = Description().bytes();
    system.files["IN\\A\\TESTPROG.EXE"] = "";
    // A date folder of submissions, one with a folder of its own.
    system.files["IN\\DAY\\P\\readme.pdr"] = Description().bytes();
    system.files["IN\\DAY\\P\\TESTPROG.EXE"] = "";
    // Belongs to P's submission because P has a description, so SRC gets no row although it holds
    // a file and no README.PDR.
    system.files["IN\\DAY\\P\\SRC\\MAIN.C"] = "";
    // Files but no description: a submission, and what lies below belongs to it.
    system.files["IN\\NODESC\\PROG.EXE"] = "MZ";
    // A good description that must stay unseen as long as PROG.EXE makes NODESC a submission. Once
    // PROG.EXE is excluded, this one is found and checked.
    system.files["IN\\NODESC\\SUB\\README.PDR"] = Description().bytes();
    // Folders of folders are walked down to their submissions.
    system.files["IN\\NESTED\\Q\\README.PDR"] = Description().bytes();
    system.files["IN\\NESTED\\Q\\TESTPROG.EXE"] = "";
    // Strays beside the submissions.
    system.files["IN\\index.txt"] = "list of today's uploads\n";
    // Plain text under a name that is no archive's, reported as text just like index.txt.
    system.files["IN\\DISKS.sfv"] = "A.ZIP 01234567\n";
    // The three .ZIP files are judged by their bytes, not by their names: no bytes give "empty", a
    // page saved under an archive's name gives "HTML text", and bytes of no known kind give
    // "unknown data".
    system.files["IN\\DAY\\EMPTY.ZIP"] = "";
    system.files["IN\\DAY\\ERROR.ZIP"] = "\n<!DOCTYPE html><html><body>Not found</body></html>";
    // The length is given because the third byte is NUL; without it the string would end after two
    // bytes. Four bytes and the five of " junk" make 9.
    system.files["IN\\DAY\\JUNK.ZIP"] = std::string("\x01\x02\x00\xff junk", 9);
}

// Ten rows come from the tree: three descriptions, five strays and two folders without a
// description. The SRC and SUB folders appear in none of them, since they belong to the
// submissions above.
TEST(WalkSubmissions, EveryFileAndFolderIsInExactlyOneRow) {
    FakeSystem system;
    fill_intake(system);
    const Ran ran = run(system, {"-r", "IN", "--report=R.CSV"});
    // All three descriptions pass, yet the strays and the folders without a description are enough
    // for exit status 1.
    EXPECT_EQ(ran.status, 1);
    // Rows stand in byte order of their paths, so "index.txt" in small letters comes after every
    // name in capitals. The last column names the submission: the folder for a description, the
    // file itself for a stray. The description's name keeps the case it has on disk, as in
    // readme.pdr.
    EXPECT_EQ(ran.report,
              "IN\\A\\README.PDR,pass,,0,0,,,,IN\\A\r\n"
              "IN\\DAY\\EMPTY.ZIP,not-an-archive,,0,0,,,empty,IN\\DAY\\EMPTY.ZIP\r\n"
              "IN\\DAY\\ERROR.ZIP,not-an-archive,,0,0,,,HTML text,IN\\DAY\\ERROR.ZIP\r\n"
              "IN\\DAY\\JUNK.ZIP,not-an-archive,,0,0,,,unknown data,IN\\DAY\\JUNK.ZIP\r\n"
              "IN\\DAY\\P\\readme.pdr,pass,,0,0,,,,IN\\DAY\\P\r\n"
              "IN\\DISKS.sfv,not-an-archive,,0,0,,,text,IN\\DISKS.sfv\r\n"
              "IN\\EMPTY,no-description,,0,0,,,an empty folder,IN\\EMPTY\r\n"
              "IN\\NESTED\\Q\\README.PDR,pass,,0,0,,,,IN\\NESTED\\Q\r\n"
              "IN\\NODESC,no-description,,0,0,,,no README.PDR in this folder,IN\\NODESC\r\n"
              "IN\\index.txt,not-an-archive,,0,0,,,text,IN\\index.txt\r\n");
    // One line for each of the seven rows that have no description, in the order of the report.
    // Passing submissions leave nothing on standard error.
    EXPECT_EQ(ran.err,
              "pdrlint: IN\\DAY\\EMPTY.ZIP: not an archive (empty)\n"
              "pdrlint: IN\\DAY\\ERROR.ZIP: not an archive (HTML text)\n"
              "pdrlint: IN\\DAY\\JUNK.ZIP: not an archive (unknown data)\n"
              "pdrlint: IN\\DISKS.sfv: not an archive (text)\n"
              "pdrlint: IN\\EMPTY: an empty folder\n"
              "pdrlint: IN\\NODESC: no README.PDR in this folder\n"
              "pdrlint: IN\\index.txt: not an archive (text)\n");
    // What belongs to a submission is never opened on its own.
    for (const std::string& opened : system.opened) {
        EXPECT_NE(opened, "IN\\NODESC\\SUB\\README.PDR");
        EXPECT_NE(opened, "IN\\DAY\\P\\SRC\\MAIN.C");
    }
}

// A file named on the command line as an archive is the same row as when the walk meets it;
// one with another name is read as a description, whatever it holds.
TEST(WalkSubmissions, NamedStraysAreTheRowsTheWalkGivesThem) {
    FakeSystem system;
    fill_intake(system);
    const Ran ran = run(system, {"-r", "IN\\DAY\\EMPTY.ZIP", "IN\\DAY\\ERROR.ZIP",
                                 "IN\\DAY\\JUNK.ZIP", "--report=R.CSV"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.report,
              "IN\\DAY\\EMPTY.ZIP,not-an-archive,,0,0,,,empty,IN\\DAY\\EMPTY.ZIP\r\n"
              "IN\\DAY\\ERROR.ZIP,not-an-archive,,0,0,,,HTML text,IN\\DAY\\ERROR.ZIP\r\n"
              "IN\\DAY\\JUNK.ZIP,not-an-archive,,0,0,,,unknown data,IN\\DAY\\JUNK.ZIP\r\n");
    const LintRun text = run_lint(system, {"IN\\index.txt"});
    EXPECT_NE(text.out.find("IN\\index.txt:1:"), std::string::npos) << text.out;
}

// Patterns are held against the bare name, not the path, so "index.txt" takes out IN\index.txt.
// "[EJ][MU]*.ZIP" takes EMPTY.ZIP and JUNK.ZIP but leaves ERROR.ZIP, whose second letter is R.
// "EMPTY" takes the folder of that name, which shows that folders can be excluded too. Five of the
// ten rows remain.
TEST(WalkSubmissions, ExcludedStraysAreNotThere) {
    FakeSystem system;
    fill_intake(system);
    const Ran ran =
        run(system, {"-r", "IN", "--report=R.CSV", "--exclude", "index.txt", "--exclude", "*.sfv",
                     "--exclude", "[EJ][MU]*.ZIP", "--exclude", "EMPTY"});
    EXPECT_EQ(ran.report,
              "IN\\A\\README.PDR,pass,,0,0,,,,IN\\A\r\n"
              "IN\\DAY\\ERROR.ZIP,not-an-archive,,0,0,,,HTML text,IN\\DAY\\ERROR.ZIP\r\n"
              "IN\\DAY\\P\\readme.pdr,pass,,0,0,,,,IN\\DAY\\P\r\n"
              "IN\\NESTED\\Q\\README.PDR,pass,,0,0,,,,IN\\NESTED\\Q\r\n"
              "IN\\NODESC,no-description,,0,0,,,no README.PDR in this folder,IN\\NODESC\r\n");
    // Excluding the only file of a folder beside its folder makes it a grouping folder.
    EXPECT_NE(run(system, {"-r", "IN", "--report=R.CSV", "--exclude", "PROG.EXE"})
                  .report.find("IN\\NODESC\\SUB\\README.PDR,pass"),
              std::string::npos);
    // With NODESC itself as the starting folder, the description below it is the only submission
    // left.
    const Ran without =
        run(system, {"-r", "IN\\NODESC", "--report=R.CSV", "--exclude", "PROG.EXE"});
    // SUB has no TESTPROG.EXE, hence the 1 in the warnings column, and a warning alone leaves the
    // exit status at 0.
    EXPECT_EQ(without.status, 0);
    EXPECT_EQ(without.report, "IN\\NODESC\\SUB\\README.PDR,pass,,0,1,,,,IN\\NODESC\\SUB\r\n");
}

// The intake's configuration names its strays once, with the meaning of --exclude; the file
// that names them is no stray either.
TEST(WalkSubmissions, ExcludeFilesOfTheConfigurationAreNotThere) {
    FakeSystem system;
    fill_intake(system);
    system.files["IN\\pdrlint.toml"] =
        "exclude-files = [\"index.txt\", \"*.sfv\", \"[EJ][MU]*.ZIP\", \"EMPTY\"]\n";
    const Ran configured = run(system, {"-r", "IN", "--report=R.CSV"});
    system.files.erase("IN\\pdrlint.toml");
    const Ran excluded =
        run(system, {"-r", "IN", "--report=R.CSV", "--exclude", "index.txt", "--exclude", "*.sfv",
                     "--exclude", "[EJ][MU]*.ZIP", "--exclude", "EMPTY"});
    EXPECT_EQ(configured.report, excluded.report);
    EXPECT_EQ(configured.err, excluded.err);
    EXPECT_EQ(configured.report.find("pdrlint.toml"), std::string::npos);
}

// A run stopped at its first failure says so, with what it left unchecked, in its summary and
// as the report's last row, on one worker as on several.
TEST(FailFast, TheReportAndTheSummarySayTheRunStoppedEarly) {
    for (const char* jobs : {"1", "3"}) {
        FakeSystem system;
        fill_intake(system);
        const Ran ran =
            run(system, {"-r", "IN", "--report=R.CSV", "--fail-fast", "-j", jobs, "--sort"});
        EXPECT_EQ(ran.status, 1);
        const std::string reason =
            "stopped early at the first failure (--fail-fast): 8 submissions not checked";
        EXPECT_EQ(ran.report,
                  "IN\\A\\README.PDR,pass,,0,0,,,,IN\\A\r\n"
                  "IN\\DAY\\EMPTY.ZIP,not-an-archive,,0,0,,,empty,IN\\DAY\\EMPTY.ZIP\r\n"
                  ",incomplete,,0,0,,," +
                      reason + ",\r\n")
            << jobs;
        EXPECT_NE(system.out.find("1 description in 1 folder and 1 other file: 1 pass, 0 stamped, "
                                  "0 fail; 2 submissions: 1 with descriptions, 1 not an "
                                  "archive; " +
                                  reason + "; 0.0 s\n"),
                  std::string::npos)
            << system.out;
        run(system, {"-r", "IN", "--report=R.JSON", "--fail-fast", "-j", jobs});
        const std::string& json = system.files["R.JSON"];
        const std::size_t last = json.rfind('\n', json.size() - 2) + 1;
        EXPECT_EQ(json.substr(last), R"({"path":"","verdict":"incomplete","verification_id":null,)"
                                     R"("errors":0,"warnings":0,"first_error_code":null,)"
                                     R"("first_error_line":null,"reason":")" +
                                         reason + R"(","submission":""})" + "\n");
    }
}

TEST(OnePath, RequiredStampMissingIsSaidSoAndFails) {
    FakeSystem system;
    fill_intake(system);
    // The same description passes elsewhere without a stamp; the option alone turns the status
    // into 1.
    EXPECT_EQ(run(system, {"IN\\A", "--require-stamp"}).status, 1);
    EXPECT_EQ(system.out, "IN\\A\\README.PDR: passes, but is not stamped (required)\n");
    // Without the program the description passes with a warning, and the message must then tell of
    // both the warning and the missing stamp.
    system.files.erase("IN\\A\\TESTPROG.EXE");
    run(system, {"IN\\A", "--require-stamp"});
    // Only the end is compared, since the warning itself is printed first.
    EXPECT_TRUE(system.out.ends_with(
        "IN\\A\\README.PDR: passes with 1 warning, but is not stamped (required)\n"))
        << system.out;
}

// An empty folder, or one whose only things are passed over, is no intake that passed.
TEST(OnePath, RecursiveRunOverNoSubmissionSaysSoAndExitsTwo) {
    FakeSystem system;
    fill_intake(system);
    system.directories.insert("VOID");
    // VOID holds nothing at all. SRC holds only MAIN.C, which the pattern excludes; without the
    // pattern it would be a submission without a description. The folder is the second argument in
    // both lists, which is what args[1] relies on below.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-r", "VOID"},
          std::vector<std::string>{"-r", "IN\\DAY\\P\\SRC", "--exclude", "*.C"}}) {
        const Ran ran = run(system, args);
        // Status 2 sets a run that had nothing to check apart from one that found failures, which
        // gives 1.
        EXPECT_EQ(ran.status, 2) << args[1];
        EXPECT_EQ(ran.err, "pdrlint: " + args[1] + ": no submission in this folder\n");
    }
    // Beside a PATH that holds one, the run goes on, and the empty one fails it as a missing
    // one does.
    const Ran both = run(system, {"-r", "VOID", "IN\\A"});
    // A passes, so the 1 comes from VOID alone.
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.err, "pdrlint: VOID: no submission in this folder\n");
}

TEST(OnePath, ReportToStandardOutputTakesItAlone) {
    FakeSystem system;
    fill_intake(system);
    // Gives the run one error, so that there are diagnostics as well as rows to keep apart.
    system.files["IN\\NESTED\\Q\\README.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    // Holds the heading too, as it is compared with standard output and not with the report that
    // run() trims.
    const std::string rows =
        "path,verdict,verification_id,errors,warnings,first_error_code,first_error_line,reason,"
        "submission\r\n"
        "IN\\A\\README.PDR,pass,,0,0,,,,IN\\A\r\n"
        "IN\\NESTED\\Q\\README.PDR,fail,,1,0,PDR302,3,,IN\\NESTED\\Q\r\n";
    // With the rows on standard output, all that is normally written there moves to standard
    // error, so a program reading the rows meets nothing else.
    EXPECT_EQ(run(system, {"-r", "IN\\A", "IN\\NESTED", "--report=-"}).status, 1);
    EXPECT_EQ(system.out, rows);
    // "-" means the stream and must not become a file of that name.
    EXPECT_FALSE(system.files.contains("-"));
    EXPECT_NE(system.err.find("IN\\A\\README.PDR: passes; pdrchk.exe will stamp it\n"),
              std::string::npos)
        << system.err;
    EXPECT_NE(system.err.find("IN\\NESTED\\Q\\README.PDR:3: error:"), std::string::npos);
    // --summary-only silences the diagnostics but not the report. The summary then has to be the
    // very first thing on standard error.
    run(system, {"-r", "IN\\A", "IN\\NESTED", "--report=-", "--summary-only"});
    EXPECT_EQ(system.out, rows);
    EXPECT_TRUE(system.err.starts_with("2 descriptions in 2 folders: 1 pass")) << system.err;
}

// JSON lines carry every submission, those without a description among them, and end in the
// run's summary; --summary-only leaves the summary alone in every format.
TEST(MachineOutput, EverySubmissionAndTheSummaryInEveryFormat) {
    FakeSystem system;
    fill_intake(system);
    system.files["IN\\NESTED\\Q\\README.PDR"] = Description().set(2, {":VERSION:"}).bytes();
    EXPECT_EQ(run(system, {"-r", "IN", "--format=json", "--sort"}).status, 1);
    std::vector<nlohmann::json> records;
    // Takes the output apart at its newlines and parses each line by itself, so a record spread
    // over two lines would fail to parse.
    for (std::size_t at = 0, end; (end = system.out.find('\n', at)) != std::string::npos;
         at = end + 1) {
        records.push_back(nlohmann::json::parse(system.out.substr(at, end - at)));
    }
    std::vector<std::string> accounted;
    for (const nlohmann::json& record : records) {
        // Records without this key are passed over: the single diagnostics, and the run's own
        // record, which has "run_summary" instead.
        if (record.contains("summary")) {
            // A record without a "verdict" is judged by "passes". The fallback is worked out even
            // when a verdict is there, so every record that gets here needs both "file" and
            // "passes".
            accounted.push_back(
                record["file"].get<std::string>() + " " +
                record.value("verdict", std::string(record["passes"] ? "pass" : "fail")));
        }
    }
    EXPECT_EQ(accounted, (std::vector<std::string>{
                             "IN\\A\\README.PDR pass",
                             "IN\\DAY\\EMPTY.ZIP not-an-archive",
                             "IN\\DAY\\ERROR.ZIP not-an-archive",
                             "IN\\DAY\\JUNK.ZIP not-an-archive",
                             "IN\\DAY\\P\\readme.pdr pass",
                             "IN\\DISKS.sfv not-an-archive",
                             "IN\\EMPTY no-description",
                             "IN\\NESTED\\Q\\README.PDR fail",
                             "IN\\NODESC no-description",
                             "IN\\index.txt not-an-archive",
                         }));
    const nlohmann::json& last = records.back();
    EXPECT_TRUE(last["run_summary"]);
    // The kinds add up: 3 descriptions, 5 strays and 2 folders without a description make 10.
    EXPECT_EQ(last["submissions"], 10);
    EXPECT_EQ(last["descriptions"], 3);
    EXPECT_EQ(last["not_an_archive"], 5);
    EXPECT_EQ(last["no_description"], 2);

    run(system, {"-r", "IN", "--format=json", "--summary-only"});
    // Has to hold before the parse below, which takes the whole output as one JSON value.
    ASSERT_EQ(std::count(system.out.begin(), system.out.end(), '\n'), 1) << system.out;
    EXPECT_TRUE(nlohmann::json::parse(system.out)["run_summary"]);
    EXPECT_EQ(system.err, "");

    run(system, {"-r", "IN", "--format=sarif", "--summary-only"});
    const nlohmann::json log = nlohmann::json::parse(system.out);
    // SARIF is a single document, so it must still be whole and valid with its results left out.
    EXPECT_TRUE(log["runs"][0]["results"].empty()) << system.out.substr(0, 400);

    // SARIF names each submission without a description in the run's invocation, with the
    // exit code, and the summary in the run's properties.
    EXPECT_EQ(run(system, {"-r", "IN", "--format=sarif"}).status, 1);
    // A copy, not a reference, since the parsed document is gone at the end of this statement.
    const nlohmann::json full = nlohmann::json::parse(system.out)["runs"][0];
    EXPECT_FALSE(full["results"].empty());
    const nlohmann::json& invocation = full["invocations"][0];
    EXPECT_EQ(invocation["exitCode"], 1);
    EXPECT_FALSE(invocation["executionSuccessful"]);
    std::vector<std::string> notified;
    for (const nlohmann::json& note : invocation["toolExecutionNotifications"]) {
        notified.push_back(
            note["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].get<std::string>() +
            " " + note["message"]["text"].get<std::string>());
    }
    // The five strays and the two folders without a description; the failing description is told
    // of in the results.
    EXPECT_EQ(notified.size(), 7U);
    // The location is a URI, in which the backslash is written as %5C.
    EXPECT_EQ(notified.front(), "IN%5CDAY%5CEMPTY.ZIP not-an-archive: empty");
    // The five folders are the three with descriptions together with EMPTY and NODESC; folders
    // that only group others aren't counted.
    EXPECT_TRUE(full["properties"]["summary"].get<std::string>().starts_with(
        "3 descriptions in 5 folders and 5 other files:"))
        << full["properties"];
}

// A stamp that no longer verifies names what it holds, what the text now gives and where the
// stamp is, in the report and in the text output.
TEST(StampFails, TheRowCarriesBothIdentifiersAndTheStampsLine) {
    // Stamps a good description first, so that the later edit meets a real stamp.
    Session stamping(Description().bytes());
    stamping.run();
    std::string edited = stamping.file();
    // Changes the text but leaves the stamp as it was, which is what makes it stale. The 8 is the
    // length of "TESTPROG"; only its first occurrence is replaced.
    edited.replace(edited.find("TESTPROG"), 8, "TESTPROGRAM");
    const std::string stamped_id = stamping.file().substr(stamping.file().find("PDRV"), 8);
    // The stamp's heading ends in its identifier.
    const std::size_t heading = edited.find(stamped_id);
    // Lines count from 1, so the line of the stamp is one more than the newlines before its
    // identifier.
    const auto stamp_line =
        1 + std::count(edited.begin(), edited.begin() + static_cast<std::ptrdiff_t>(heading), '\n');
    // What pdrchk.exe gives the edited text, stamped afresh.
    std::string unstamped = Description().bytes();
    // Must be the same edit as above, or the identifier worked out here would belong to another
    // text.
    unstamped.replace(unstamped.find("TESTPROG"), 8, "TESTPROGRAM");
    Session again(unstamped);
    again.run();
    const std::string computed_id = again.file().substr(again.file().find("PDRV"), 8);
    // If both identifiers were equal, the checks below couldn't tell which of them the program
    // printed in which place.
    ASSERT_NE(stamped_id, computed_id);

    FakeSystem system;
    system.directories.insert("IN");
    system.directories.insert("IN\\S");
    system.files["IN\\S\\README.PDR"] = edited;
    system.files["IN\\S\\TESTPROG.EXE"] = "";
    const Ran ran = run(system, {"-r", "IN", "--report=R.CSV"});
    EXPECT_EQ(ran.status, 1);
    const std::string line = std::to_string(stamp_line);
    // The reason has a comma in it, so the CSV cell is quoted. The identifier column holds the one
    // in the stamp, not the one the text now gives.
    EXPECT_EQ(ran.report, "IN\\S\\README.PDR,stamp-fails," + stamped_id + ",1,0,PDR402," + line +
                              ",\"stamped " + stamped_id + ", the text now gives " + computed_id +
                              " (stamp at line " + line + ")\",IN\\S\r\n");
    EXPECT_NE(system.out.find("IN\\S\\README.PDR:" + line + ": error: the stamp does not verify"),
              std::string::npos)
        << system.out;
    EXPECT_NE(system.out.find("note: stamped " + stamped_id + ", the text now gives " +
                              computed_id + "\n"),
              std::string::npos)
        << system.out;
}

}  // namespace
}  // namespace pdrchk::testing
