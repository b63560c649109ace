// The list of files on the disk: entry shapes, the messages, and what reaches the totals.
#include <gtest/gtest.h>

#include "support/rule_probe.h"

namespace pdrchk::testing {
namespace {

const std::string kTitle = "     :FILES ON THIS DISK AND DESCRIPTION:";  // 41 stored

// The number of messages also decides the expected value total: an entry with any fault adds
// nothing to it.
struct EntryRow {
    const char* entry;  // the entry line after its margin
    int messages;       // how many "Incorrect format" findings it draws
};

// Rows print by their name, not as bytes.
void PrintTo(const EntryRow& row, std::ostream* out) {
    *out << row.entry;
}

class FileListEntry : public ::testing::TestWithParam<EntryRow> {};

TEST_P(FileListEntry, IsJudgedByItsNameAndDot) {
    const EntryRow& row = GetParam();
    const std::string line = "     " + std::string(row.entry);
    const RuleResult result = run_rule({18, {kTitle, line, ""}});
    // The list repeats the same text as often as the row asks, so an entry with two faults must
    // give two equal messages for one line.
    EXPECT_EQ(result.errors, std::vector<std::string>(static_cast<std::size_t>(row.messages),
                                                      "Incorrect format of File List at line 2"));
    EXPECT_EQ(result.cursor, 3);
    // The title line adds its stored length, but an entry adds 1 whatever its length and whether
    // or not it is faulty.
    EXPECT_EQ(result.line_total, 41 + 1);
    // The length leaves out the margin and keeps trailing spaces: the last row's entry counts 22
    // characters.
    const auto entry_length = static_cast<std::int16_t>(std::string(row.entry).size());
    EXPECT_EQ(result.value_total, row.messages == 0 ? entry_length : 0);
}

// Length and dot are judged apart. ABCDEFGHI.TX has 12 characters but nine before the dot,
// ABCDEFGH.TXTX has eight before it but 13 in all, and ABCDEFGHIJ.TXT breaks both limits. A name
// of 12 without a dot passes, while README draws a message. A dot in a later word does not help
// XY.
INSTANTIATE_TEST_SUITE_P(Shapes, FileListEntry,
                         ::testing::Values(EntryRow{"ABCDEFGH.TXT The text", 0},
                                           EntryRow{"ABCDEFGHIJKL The name", 0},
                                           EntryRow{"ABCDEFGHI.TX Nine before dot", 1},
                                           EntryRow{"ABCDEFGH.TXTX Name too long", 1},
                                           EntryRow{"ABCDEFGHIJ.TXT Both", 2},
                                           EntryRow{"README", 1}, EntryRow{"XY   Readme.txt", 1},
                                           EntryRow{"   ", 1},
                                           EntryRow{"A.B trailing spaces   ", 0}));

TEST(FileListRule, AddsEachGoodEntryToValueTotalAndOneLinePerEntry) {
    const RuleResult result =
        run_rule({18,
                  {kTitle, "     " + std::string("A.EXE ") + std::string(14, 'a'),
                   "     " + std::string("B.EXE ") + std::string(25, 'b'),
                   "     " + std::string("C.EXE ") + std::string(39, 'c'), ""}});
    EXPECT_TRUE(result.errors.empty());
    // Without their margins the entries are 6 + 14, 6 + 25 and 6 + 39 characters long, 96
    // together.
    EXPECT_EQ(result.value_total, 20 + 31 + 45);
    EXPECT_EQ(result.line_total, 41 + 3);
    EXPECT_EQ(result.cursor, 5);
}

TEST(FileListRule, EmptyListIsReportedOnTheLineAfterTheTitle) {
    const RuleResult result = run_rule({18, {kTitle, ""}});
    EXPECT_EQ(result.errors, std::vector<std::string>{"File List required at line 2"});
    EXPECT_EQ(result.cursor, 2);
    EXPECT_EQ(result.line_total, 41);
}

TEST(FileListRule, TextAfterTheTitleStopsTheRule) {
    const RuleResult result = run_rule({18, {kTitle + " x", "     BAD", ""}});
    EXPECT_EQ(result.errors, std::vector<std::string>{"Incorrect format of File List at line 2"});
    EXPECT_EQ(result.cursor, 2);
    EXPECT_EQ(result.line_total, 43);
    EXPECT_EQ(result.value_total, 0);
}

// Entries that all fail still make the list non-empty, so no "File List required" message may join
// the two format messages.
TEST(FileListRule, FaultyEntriesStillCountAsEntries) {
    const RuleResult result = run_rule({18, {kTitle, "     BAD", "     WORSE", ""}});
    EXPECT_EQ(result.errors, (std::vector<std::string>{"Incorrect format of File List at line 2",
                                                       "Incorrect format of File List at line 3"}));
}

}  // namespace
}  // namespace pdrchk::testing
