// The warnings that pdrchk.exe does not give: part above total, a heading row in the file
// list, and the list against the folder's names, capped for a folder of any size.
#include "checks/advice_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdrchk::testing {
namespace {

// Appending keeps the order, so the n-th string given here is line n in the calls and findings
// below, counted from 1.
LineStore store_of(const std::vector<std::string>& lines) {
    LineStore store;
    for (const std::string& line : lines) {
        store.append(line);
    }
    return store;
}

TEST(PartAboveTotal, OnlyWhenBothAreSmallNumbersAndThePartIsAbove) {
    struct Row {
        const char* part;
        const char* total;
        bool warned;
    };
    // The comparison is by number and not by text: 10 is above 9 although "10" sorts before "9".
    // An equal part draws nothing, and neither does a part that is empty, not a number or as large
    // as 100, even with a total of 1.
    const Row rows[] = {{"3", "2", true},  {"2", "2", false}, {"10", "9", true},
                        {"1", "2", false}, {"x", "1", false}, {"100", "1", false},
                        {"", "1", false}};
    for (const Row& row : rows) {
        const LineStore lines = store_of({"     :PART NUMBER: " + std::string(row.part),
                                          "     :TOTAL PARTS: " + std::string(row.total)});
        const std::optional<Finding> found = check_part_above_total(lines, 1, 2);
        EXPECT_EQ(found.has_value(), row.warned) << row.part << " of " << row.total;
        if (found) {
            EXPECT_EQ(*found, (Finding{FindingCode::part_above_total, 1}));
        }
    }
    // A total line of 0 stands for a field that was not found. With nothing to compare against,
    // even part 3 stays without a finding.
    const LineStore lines = store_of({"     :PART NUMBER: 3"});
    EXPECT_FALSE(check_part_above_total(lines, 1, 0)) << "no total parts field";
}

const std::string kTitle = "     :FILES ON THIS DISK AND DESCRIPTION:";

TEST(FileListEntries, NamesInOrderAndAHeadingRowApart) {
    const LineStore lines =
        store_of({kTitle, "     File name    Description", "     PROG.EXE     The program",
                  "     README.TXT", "     :NEXT TITLE:", "     LATER.DAT"});
    const FileListEntries entries = file_list_entries(lines, 1);
    EXPECT_EQ(entries.names, (std::vector<std::string>{"PROG.EXE", "README.TXT"}));
    EXPECT_EQ(entries.name_lines, (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(entries.header, (Finding{FindingCode::file_list_header, 2}));

    const LineStore plain = store_of({kTitle, "     PROG.EXE", "", "     OTHER.DAT"});
    const FileListEntries only = file_list_entries(plain, 1);
    EXPECT_EQ(only.names, std::vector<std::string>{"PROG.EXE"});
    EXPECT_FALSE(only.header);
}

TEST(FileListAgainstFolder, ComparesIgnoringCaseAndExemptsTheDescription) {
    const LineStore lines = store_of({kTitle, "     PROG.EXE", "     GONE.DAT", "     prog.doc"});
    const FileListEntries entries = file_list_entries(lines, 1);
    const std::vector<std::string> folder = {"Prog.Exe", "PROG.DOC", "readme.pdr", "EXTRA.TXT",
                                             "Mine.PDR"};
    // The exempt names differ in case from the folder's on purpose: readme.pdr and Mine.PDR must
    // still be recognized and draw no finding.
    const std::string_view exempt[] = {"README.PDR", "mine.pdr"};
    const std::vector<NameFinding> found =
        check_file_list_against_folder(entries, 1, folder, exempt);
    // Listed names that the folder lacks come first, each at its own line of the list. A folder
    // name that is not listed has no line there, so its finding points at the title line, 1.
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].finding, (Finding{FindingCode::listed_file_missing, 3}));
    EXPECT_EQ(found[0].name, "GONE.DAT");
    EXPECT_EQ(found[1].finding, (Finding{FindingCode::file_not_listed, 1}));
    EXPECT_EQ(found[1].name, "EXTRA.TXT");
}

// "F123": a name of the folder.
std::string folder_name(std::size_t n) {
    std::string name = "F";
    name += std::to_string(n);
    return name;
}

// A folder of a million names gives at most the cap of named findings and one that counts
// the rest.
TEST(FileListAgainstFolder, UnlistedNamesOfAHugeFolderAreCapped) {
    const LineStore lines = store_of({kTitle, "     KEPT.DAT"});
    const FileListEntries entries = file_list_entries(lines, 1);
    std::vector<std::string> folder;
    constexpr std::size_t kNames = 1'000'000;
    folder.reserve(kNames + 1);
    // The one listed name is in the folder too, so exactly kNames names remain unlisted.
    folder.emplace_back("KEPT.DAT");
    for (std::size_t n = 0; n < kNames; ++n) {
        folder.push_back(folder_name(n));
    }
    const std::vector<NameFinding> found = check_file_list_against_folder(entries, 1, folder, {});
    ASSERT_EQ(found.size(), kMaxUnlistedFindings + 1);
    // The named findings keep the folder's order, F0 first, which is why the index alone gives the
    // expected name.
    for (std::size_t n = 0; n < kMaxUnlistedFindings; ++n) {
        EXPECT_EQ(found[n].finding.code, FindingCode::file_not_listed);
        EXPECT_EQ(found[n].name, folder_name(n));
    }
    // The closing finding has no name. Its fourth value holds how many names were left out:
    // 1,000,000 less the cap.
    EXPECT_EQ(found.back().finding,
              (Finding{FindingCode::file_not_listed, 1, 0,
                       static_cast<std::int32_t>(kNames - kMaxUnlistedFindings)}));
    EXPECT_TRUE(found.back().name.empty());
}

}  // namespace
}  // namespace pdrchk::testing
