/*
 * Holds the layout as a table built at compile time and answers lookups by field number, counted
 * from 1. The title, size and rule helpers in the header go through field_spec, so they read the
 * same row. The line limit of a whole description is summed from that table, so a changed row
 * carries through to it.
 */
#include "format/field_table.h"

#include "format/field_rules.h"

namespace pdrchk {
namespace {

// Room for lines beyond the fields' own limits: empty lines, the stamp.
constexpr std::int16_t kSpareLines = 50;

// A row's place is its field number, so inserting or moving a row renumbers the fields after it.
// Changing a limit here does not reach two_line_description_rule, which compares with its own
// constant of 140.
constexpr std::array<FieldSpec, kFieldCount> kFieldTable{{
    {":PROGRAM NAME:", 126, 2, program_name_rule},
    {":VERSION:", 25, 1, version_rule},
    {":COPYRIGHT:", 59, 1, optional_value_rule},
    {":SHAREWARE/PUBLIC DOMAIN/FREEWARE/COMMERCIAL (S,P,F,C):", 1, 1, software_type_rule},
    {":REGISTRATION FEE(S):", 49, 1, optional_value_rule},
    {":REGISTRATION INCLUDES:", 187, 3, optional_value_rule},
    {":PART NUMBER:", 2, 1, disk_number_rule},
    {":TOTAL PARTS:", 2, 1, disk_number_rule},
    {":CATEGORY:", 700, 10, category_rule},
    {":HARDWARE REQUIREMENTS:", 1050, 15, hardware_requirements_rule},
    {":SOFTWARE REQUIREMENTS:", 700, 10, software_requirements_rule},
    {":1 LINE DESCRIPTION:", 40, 1, one_line_description_rule},
    {":2 LINE DESCRIPTION:", 140, 2, two_line_description_rule},
    {":LONG DESCRIPTION:", 2030, 29, long_description_rule},
    {":INSTALLATION INSTRUCTIONS:", 980, 14, installation_instructions_rule},
    {":STARTUP INSTRUCTIONS:", 980, 14, startup_instructions_rule},
    {":KEYWORDS:", 60, 1, keywords_rule},
    {":FILES ON THIS DISK AND DESCRIPTION:", 2030, 29, file_list_rule},
    {":AUTHOR NAME:", 57, 1, author_name_rule},
    {":AUTHOR COMPANY NAME:", 70, 1, company_name_rule},
    {":AUTHOR/COMPANY ADDRESS:", 560, 10, address_rule},
    {":AUTHOR DAY PHONE:", 52, 1, optional_value_rule},
    {":AUTHOR EVE PHONE:", 52, 1, optional_value_rule},
    {":AUTHOR FAX:", 58, 1, optional_value_rule},
    {":AUTHOR COMPUSERVE ID:", 48, 1, optional_value_rule},
    {":AUTHOR GENIE ID:", 53, 1, optional_value_rule},
    {":SUGGESTED BBS NAME:", 12, 1, bbs_name_rule},
    {":LAST UPDATE:", 57, 1, last_update_rule},
    {":GENERAL DESCRIPTION/AUTHORIZATION INFO:", 980, 14, distribution_rule},
    {":ASP DISTRIBUTION/AUTHORIZATION INFO:", 2030, 29, asp_remarks_rule},
    {":SPECIAL AUTHOR COMMENTS:", 2030, 29, special_comments_rule},
    {":VENDOR PROCESSING REMARKS:", 2030, 29, vendor_remarks_rule},
    {":SPELL/VIRUS CHECK VERIFIED:", 70, 1, verification_remark_rule},
}};

constexpr std::int16_t sum_of_line_limits() {
    std::int16_t sum = 0;
    for (const FieldSpec& field : kFieldTable) {
        sum = static_cast<std::int16_t>(sum + field.max_lines);
    }
    return sum;
}

constexpr std::int16_t kMaxFileLines = sum_of_line_limits() + kSpareLines;
// The rows add up to 257 lines and the spare 50 make 307; changing a line limit stops the build
// until this number is changed too.
static_assert(kMaxFileLines == 307);

}  // namespace

// Field 1 is index 0. Numbers outside 1 to 33 make at() throw std::out_of_range: 0 becomes a huge
// index, 34 becomes 33.
const FieldSpec& field_spec(std::int16_t field_number) {
    return kFieldTable.at(static_cast<std::size_t>(field_number - 1));
}

std::int16_t max_file_lines() {
    return kMaxFileLines;
}

}  // namespace pdrchk
