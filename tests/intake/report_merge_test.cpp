// pdrlint --merge: the reports of all shards of an intake merge into the very bytes of one run's
// report, and its summary into one run's; reports that cannot be merged are said, and nothing is
// written.
#include "intake/report_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pdrlint/program.h"
#include "support/description.h"
#include "support/fake_system.h"
#include "support/lint_run.h"

namespace pdrchk::testing {
namespace {

// Names that sort apart only where a separator ranks below every other byte, that need quotes
// in CSV or escapes in JSON, or that are not UTF-8.
constexpr const char* kNameParts[] = {"A",    "B",   "a",    "A B",  "A-B",
                                      "A.B",  "x,y", "q\"t", "n\nl", "caf\xC3\xA9",
                                      "\xFF", "=f",  "1",    "10",   "9"};

// The seed fixes the engine's sequence, but how the distributions use it is left to the standard
// library, so one seed can give other names on another platform.
std::string random_name(std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> part(0, std::size(kNameParts) - 1);
    std::uniform_int_distribution<int> length(1, 3);
    std::string name;
    for (int count = length(random); count > 0; --count) {
        name += kNameParts[part(random)];
    }
    return name;
}

// An intake of folders with passing and failing descriptions, folders without one, empty
// folders, strays and grouping folders of submissions, each named at random.
void fill_random_intake(FakeSystem& system, std::mt19937& random) {
    system.directories.insert("IN");
    std::uniform_int_distribution<int> kind(0, 6);
    for (int made = 0; made < 40; ++made) {
        const bool grouped = kind(random) == 0;
        // No name part starts with G, so a group's path cannot be one where an earlier round put a
        // stray file.
        const std::string group = grouped ? "IN\\G" + random_name(random) : "IN";
        system.directories.insert(group);
        const std::string place = group + "\\" + random_name(random);
        // Two rounds can draw the same name. The later one is dropped, or a path could be both a
        // file and a folder, so 40 rounds are an upper bound on the places made.
        if (system.files.contains(place) || system.directories.contains(place)) {
            continue;
        }
        switch (kind(random)) {
            case 0:
                system.files[place] = "stray";
                break;
            case 1:
                system.directories.insert(place);
                break;
            case 2:
                system.directories.insert(place);
                system.files[place + "\\PROG.EXE"] = "MZ";
                break;
            case 3:
                system.directories.insert(place);
                system.files[place + "\\README.PDR"] = Description().set(2, {":VERSION:"}).bytes();
                break;
            // Kinds 4 to 6 land here, so about three places in seven are passing submissions.
            default:
                system.directories.insert(place);
                system.files[place + "\\README.PDR"] = Description().bytes();
                // An empty file will do: the program only has to be there, as without it the
                // description passes with a warning.
                system.files[place + "\\TESTPROG.EXE"] = "";
                break;
        }
    }
}

// Takes its arguments by value, so the caller's common list stays as it was and serves the whole
// run and each shard alike.
std::vector<std::string> with(std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(ReportMerge, AllShardsMergeIntoTheBytesOfOneRun) {
    for (const std::string_view format : {"csv", "json"}) {
        for (unsigned seed = 0; seed < 6; ++seed) {
            std::mt19937 random(seed);
            // The whole run, the shards and the merges share one system. Their reports lie beside
            // IN, not in it, so the walk of a later run does not meet them.
            FakeSystem system;
            fill_random_intake(system, random);
            // With --summary-only the output is the summary and no lines per description, which is
            // what lets a merge's output be compared with that of the whole run.
            const std::vector<std::string> common{"-r", "IN", "--summary-only",
                                                  "--report-format=" + std::string(format),
                                                  "--report-columns=all"};
            const LintRun whole = run_lint(system, with(common, {"--report=WHOLE"}));
            const std::string& report = system.files["WHOLE"];
            // Guards against an intake too small to test the order. Line feeds within quoted CSV
            // names and the header count too, so this is a rough floor and not a count of rows.
            ASSERT_GT(std::count(report.begin(), report.end(), '\n'), 25) << report;
            for (const int shards : {1, 2, 3, 7}) {
                std::vector<std::string> merge{"--merge", "--report=MERGED"};
                for (int shard = 1; shard <= shards; ++shard) {
                    const std::string name = "SHARD" + std::to_string(shard);
                    // The shard's own status is not looked at: a shard without a failing
                    // submission may pass where the whole run fails.
                    run_lint(system,
                             with(common, {"--report=" + name, "--shard",
                                           std::to_string(shard) + "/" + std::to_string(shards)}));
                    merge.push_back(name);
                }
                const LintRun merged = run_lint(system, merge);
                // The merge exits as the whole run did, so failing rows fail the merge even though
                // the merging itself went well.
                EXPECT_EQ(merged.status, whole.status) << merged.err;
                EXPECT_EQ(system.files["MERGED"], system.files["WHOLE"])
                    << format << " seed " << seed << ", " << shards << " shards";
                EXPECT_EQ(merged.out, whole.out) << format << " seed " << seed;
            }
        }
    }
}

// A run stopped early in a shard leaves its mark once, at the end, with all that was not checked.
TEST(ReportMerge, ShardsStoppedEarlyGiveOneIncompleteRowAtTheEnd) {
    // The test rests on this seed giving at least one shard a failure with submissions left after
    // it. Otherwise there is no incomplete row to find.
    std::mt19937 random(1);
    FakeSystem system;
    fill_random_intake(system, random);
    for (const char* shard : {"1/2", "2/2"}) {
        run_lint(system, {"-r", "IN", "--summary-only", "--fail-fast", "-j", "1",
                          std::string("--report=S") + shard[0], "--shard", shard});
    }
    const LintRun merged = run_lint(system, {"--merge", "S1", "S2", "--report=MERGED"});
    const std::string& report = system.files["MERGED"];
    // Starting at size - 2 passes over the line feed that ends the report. In "h\r\nx\r\n", of 6
    // bytes, the search from 4 finds 2, and the last row starts at 3.
    const std::size_t last = report.rfind('\n', report.size() - 2) + 1;
    // The mark is 12 characters with both commas. With an empty path the first comma is at last
    // itself, so exactly 12 are taken; a path before it would make the text longer and fail the
    // comparison.
    EXPECT_EQ(report.substr(last, report.find(',', last) - last + 12), ",incomplete,");
    // The first mark in the report is the one in the last row, so no earlier row has one.
    EXPECT_EQ(report.find(",incomplete,"), last);
    EXPECT_NE(merged.out.find("; stopped early at the first failure (--fail-fast): "),
              std::string::npos)
        << merged.out;
}

struct BadMerge {
    // Labels a failed check, and "Missing" also selects the case in which S2 is not made.
    const char* name;
    std::string first;
    std::string second;
    std::string error;
};

TEST(ReportMerge, ReportsThatCannotBeMergedAreSaidAndNothingIsWritten) {
    const std::string header =
        "path,verdict,verification_id,errors,warnings,first_error_code,first_error_line,reason,"
        "submission\r\n";
    const std::string a = "IN\\A\\README.PDR,pass,,0,0,,,,IN\\A\r\n";
    const std::string b = "IN\\B\\README.PDR,fail,,1,0,PDR302,3,,IN\\B\r\n";
    const std::string json_a =
        "{\"path\":\"IN\\\\A\\\\README.PDR\",\"verdict\":\"pass\",\"submission\":\"IN\\\\A\"}\n";
    const std::string json_b =
        "{\"path\":\"IN\\\\B\\\\README.PDR\",\"verdict\":\"fail\",\"submission\":\"IN\\\\B\"}\n";
    // Rows are counted from 1 below the header. The truncated reports lack just their final line
    // end, with every field whole, and are still refused. JsonKeys has the same keys in another
    // order, which counts as other columns.
    const BadMerge cases[] = {
        {"Columns", header + a, "path,verdict,submission\r\nIN\\B\\README.PDR,fail,IN\\B\r\n",
         "pdrlint: S2: its columns are not those of S1\n"},
        {"Formats", header + a, json_b, "pdrlint: S2: a JSON lines report, but S1 is CSV\n"},
        {"Unsorted", header + b + a, header,
         "pdrlint: S1: not sorted: row 2 comes before the row above it in path order (reports "
         "of runs with --no-sort cannot be merged)\n"},
        {"Truncated", header + a + b.substr(0, b.size() - 2), header,
         "pdrlint: S1: truncated: row 2 does not end\n"},
        {"TruncatedJson", json_a, json_b.substr(0, json_b.size() - 1),
         "pdrlint: S2: truncated: row 1 does not end\n"},
        {"JsonKeys", json_a,
         "{\"path\":\"IN\\\\B\\\\README.PDR\",\"submission\":\"IN\\\\B\",\"verdict\":\"fail\"}\n",
         "pdrlint: S2: row 1 has other columns than S1's first\n"},
        {"NoSubmission", "path,verdict\r\nIN\\A\\README.PDR,pass\r\n", header,
         "pdrlint: S1: --merge needs the path, verdict and submission columns\n"},
        {"Missing", header + a, "", "pdrlint: S3: cannot be read (No such file or directory)\n"},
    };
    for (const BadMerge& c : cases) {
        FakeSystem system;
        system.files["S1"] = c.first;
        std::vector<std::string> args{"--merge", "S1", "--report=MERGED"};
        if (std::string_view(c.name) == "Missing") {
            // S3 is named but never made, so opening it fails and the second text of the case goes
            // unused.
            args.emplace_back("S3");
        } else {
            system.files["S2"] = c.second;
            args.emplace_back("S2");
        }
        const LintRun ran = run_lint(system, args);
        EXPECT_EQ(ran.status, 2) << c.name;
        EXPECT_EQ(ran.err, c.error) << c.name;
        EXPECT_FALSE(system.files.contains("MERGED")) << c.name;
        EXPECT_EQ(system.new_files_left, 0) << c.name;
    }
}

// Rows that many reads bring, with quoted line ends, lone CRs and doubled quotes in them.
TEST(ReportMerge, RowsLongerThanOneReadMergeWhole) {
    const std::string header =
        "path,verdict,verification_id,errors,warnings,first_error_code,first_error_line,reason,"
        "submission\r\n";
    std::string filler;
    // Each piece is 6 bytes, already in its quoted CSV form, so the filler is 240,000 bytes and a
    // row, which holds it twice, is over 480,000. None of its line ends may be taken for the end
    // of the row.
    for (int piece = 0; piece < 40000; ++piece) {
        filler += "x\r\n\"\"\r";
    }
    const auto csv_row = [&](const std::string& folder) {
        const std::string submission = "IN\\" + folder + filler;
        return "\"" + submission + "\\README.PDR\",pass,,0,0,,,,\"" + submission + "\"\r\n";
    };
    const std::string long_name(300000, 'n');
    const auto json_row = [&](const std::string& folder) {
        return "{\"path\":\"IN\\\\" + folder + long_name +
               "\",\"verdict\":\"pass\",\"submission\":\"IN\\\\" + folder + long_name + "\"}\n";
    };
    const std::pair<std::string, std::string> shards[] = {
        {header + csv_row("A"), header + csv_row("B")},
        {json_row("A"), json_row("B")},
    };
    for (const auto& [first, second] : shards) {
        FakeSystem system;
        // The row that sorts later goes into the first report named, so joining the reports in
        // argument order would give the wrong result.
        system.files["S1"] = second;
        system.files["S2"] = first;
        const LintRun ran = run_lint(system, {"--merge", "S1", "S2", "--report=MERGED"});
        EXPECT_EQ(ran.status, 0) << ran.err;
        const bool csv = first.starts_with(header);
        EXPECT_EQ(system.files["MERGED"],
                  csv ? header + csv_row("A") + csv_row("B") : json_row("A") + json_row("B"));
    }
}

TEST(ReportMerge, SubmissionsAreInTheWalksOrder) {
    // In plain byte order "-" (0x2D) comes before "/" (0x2F) and A-B would be first. The separator
    // has to rank lowest for a folder's contents to stay together.
    EXPECT_TRUE(lint::in_walk_order("IN/A/B", "IN/A-B", "/"));
    EXPECT_TRUE(lint::in_walk_order("IN/A", "IN/A B", "/"));
    // The same holds for "." (0x2E): what lies in folder G comes before the archive G.ZIP beside
    // it.
    EXPECT_TRUE(lint::in_walk_order("IN/G/X.ZIP", "IN/G.ZIP", "/"));
    EXPECT_FALSE(lint::in_walk_order("IN/B", "IN/A", "/"));
    // The order is strict: a path does not come before itself.
    EXPECT_FALSE(lint::in_walk_order("IN/A", "IN/A", "/"));
    // Each character of the last argument is a separator. A backslash (0x5C) is above "-" as a
    // byte, yet ranks below it here.
    EXPECT_TRUE(lint::in_walk_order("IN\\A\\B", "IN\\A-B", "\\/"));
}

}  // namespace
}  // namespace pdrchk::testing
