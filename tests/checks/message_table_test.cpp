// The message table: every code has its own stable id, and findings take pdrchk.exe's words,
// line numbers, limits and paths exactly where the format puts them.
#include "checks/message_table.h"

#include <gtest/gtest.h>

#include <set>

namespace pdrchk::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(MessageTable, IdsAreDistinctAndShapedAlike) {
    std::set<std::string_view> ids;
    // The loop walks the numeric values between these two codes, so it relies on them being the
    // first and the last of an unbroken enumeration. A code placed outside that range would not be
    // tested.
    for (auto code = static_cast<int>(FindingCode::line_too_long);
         code <= static_cast<int>(FindingCode::verification_failed); ++code) {
        const std::string_view id = code_id(static_cast<FindingCode>(code));
        EXPECT_TRUE(id.size() == 6 && id.starts_with("PDR")) << id;
        // The insertion reports false for an id already in the set, which is how a duplicate shows
        // up.
        EXPECT_TRUE(ids.insert(id).second) << id;
    }
    // One id is fixed by its value, because the loop alone would accept ids that had all changed
    // together.
    EXPECT_EQ(code_id(FindingCode::line_too_long), "PDR101");
}

TEST(MessageTable, EachShapeOfText) {
    struct Row {
        Finding finding;
        Lines lines;
    };
    // A finding holds its code, line, a detail and a limit. The detail is not printed in these
    // texts: 76 does not appear in the first row. The fourth value supplies the limit where the
    // text varies, as in 2030 or 560, while the 75, 300 and 29 here belong to the wording. The
    // line is left out of some messages, such as the margin and the hardware ones. The path
    // replaces the plain file name in the "Too long" text alone.
    const Row rows[] = {
        {{FindingCode::line_too_long, 31, 76}, {"Line exceeds 75 characters at line 31"}},
        {{FindingCode::bad_margin, 4, 2},
         {"PDRCHK detected README.PDR with an invalid Left Margin",
          "      Left Margins must be 5 characters"}},
        {{FindingCode::too_many_lines, 308, 1},
         {"PDRCHK Found C:\\X\\README.PDR Too long at line 308",
          "A README.PDR file must not exceed 300 lines"}},
        {{FindingCode::invalid_format, 79},
         {"PDRCHK detected invalid README.PDR format",
          "Please order your copy of READPDR.FMT to get a corrected layout",
          "Error occurred at line 79"}},
        {{FindingCode::long_too_long, 40, 0, 2030},
         {"Long Description exceeds 2030 char limit at line 40"}},
        {{FindingCode::address_too_many_lines, 50, 0, 10},
         {"Address exceeds 10 line limit at line 50"}},
        {{FindingCode::address_too_long, 50, 0, 560},
         {"Warning", "Address exceeds 560 char limit at line 50"}},
        {{FindingCode::two_line_too_long, 27, 0, 140},
         {"2 Line Description exceeds 140 char limit on line 27"}},
        {{FindingCode::hardware_too_many_lines, 48}, {"Hardware Requirements limited to 29 lines"}},
        {{FindingCode::previously_verified, 70}, {"PDR file previously verified, use 'V' option"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(console_lines(row.finding, "C:\\X\\README.PDR"), row.lines)
            << code_id(row.finding.code);
    }
}

}  // namespace
}  // namespace pdrchk::testing
