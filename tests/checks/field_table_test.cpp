// The field table: the fields in order with their limits, and the line capacity derived
// from them.
#include "checks/field_table.h"

#include <gtest/gtest.h>

#include "checks/field_checks.h"

namespace pdrchk {
namespace {

std::int16_t max_chars(std::int16_t field) {
    return field_spec(field).max_chars;
}
std::int16_t max_lines(std::int16_t field) {
    return field_spec(field).max_lines;
}

TEST(FieldTable, CapacityIsTheLineLimitsPlusFifty) {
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

// Which check each field gets is part of the format: the optional fields share one, the two
// disk numbers share one, and every other field has a check of its own.
TEST(FieldTable, EachFieldHasTheCheckOfItsKind) {
    const std::array<FieldCheck, kFieldCount> expected{
        program_name_check,
        version_check,
        optional_value_check,
        software_type_check,
        optional_value_check,
        optional_value_check,
        disk_number_check,
        disk_number_check,
        category_check,
        hardware_requirements_check,
        software_requirements_check,
        one_line_description_check,
        two_line_description_check,
        long_description_check,
        installation_instructions_check,
        startup_instructions_check,
        keywords_check,
        file_list_check,
        author_name_check,
        company_name_check,
        address_check,
        optional_value_check,
        optional_value_check,
        optional_value_check,
        optional_value_check,
        optional_value_check,
        bbs_name_check,
        last_update_check,
        distribution_check,
        asp_remarks_check,
        special_comments_check,
        vendor_remarks_check,
        verification_remark_check,
    };
    for (std::int16_t field = 1; field <= kFieldCount; ++field) {
        EXPECT_EQ(field_spec(field).check, expected[static_cast<std::size_t>(field - 1)])
            << "field " << field << " " << title(field);
    }
}

}  // namespace
}  // namespace pdrchk
