// The field table: the fields in order with their limits, and the line capacity derived
// from them.
#include "format/field_table.h"

#include <gtest/gtest.h>

#include "format/field_rules.h"

namespace pdrchk {
namespace {

TEST(FieldTable, CapacityIsTheLineLimitsPlusFifty) {
    // The line limits add up to 257, and 257 + 50 = 307.
    EXPECT_EQ(max_file_lines(), 307);
}

TEST(FieldTable, TitlesAreTheFormatsOwnInOrder) {
    EXPECT_EQ(title(1), ":PROGRAM NAME:");
    EXPECT_EQ(title(4), ":SHAREWARE/PUBLIC DOMAIN/FREEWARE/COMMERCIAL (S,P,F,C):");
    EXPECT_EQ(title(18), ":FILES ON THIS DISK AND DESCRIPTION:");
    EXPECT_EQ(title(33), ":SPELL/VIRUS CHECK VERIFIED:");
    for (std::int16_t field = 1; field <= kFieldCount; ++field) {
        const std::string_view t = title(field);
        EXPECT_TRUE(t.starts_with(':') && t.ends_with(':')) << t;
        // The bounds count both colons: ":VERSION:" has 9 characters, and the title of field 4 has
        // 55.
        EXPECT_GE(t.size(), 9U);
        EXPECT_LE(t.size(), 55U);
    }
}

TEST(FieldTable, LimitsReadByTheRules) {
    EXPECT_EQ(max_chars(14), 2030);
    EXPECT_EQ(max_chars(15), 980);
    EXPECT_EQ(max_chars(20), 70);
    EXPECT_EQ(max_chars(21), 560);
    EXPECT_EQ(max_lines(21), 10);
}

TEST(FieldTable, SharedRulesAndTwentyEightDistinctOnes) {
    // Rules are compared by address, so equal means the very same function. Fields 7 and 8 share
    // one and fields 22 to 26 share another, which leaves 33 - 1 - 4 = 28 distinct rules.
    EXPECT_EQ(rule(7), rule(8));
    for (std::int16_t field = 23; field <= 26; ++field) {
        EXPECT_EQ(rule(field), rule(22));
    }
    EXPECT_EQ(rule(18), &file_list_rule);
}

}  // namespace
}  // namespace pdrchk
