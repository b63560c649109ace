/*
 * Gives each field its place in the order, its size limits and its check, and derives the line
 * limit of a whole file from the same rows. A field's number is its position in the table, counted
 * from 1. A caller with that number gets the row and, through its function pointer, the check to
 * call.
 */
#include "checks/field_table.h"

#include "checks/field_checks.h"

namespace pdrchk {
namespace {

// Room for lines beyond the fields' own limits: empty lines, the stamp.
constexpr std::int16_t kSpareLines = 50;

// The limits are data for the checks, not enforced here: hardware_requirements_check counts to its
// own 29 lines, while the row's 15 still goes into the file's total.
constexpr std::array<FieldSpec, kFieldCount> kFieldTable{{
    {":PROGRAM NAME:", 126, 2, program_name_check},
    {":VERSION:", 25, 1, version_check},
    {":COPYRIGHT:", 59, 1, optional_value_check},
    {":SHAREWARE/PUBLIC DOMAIN/FREEWARE/COMMERCIAL (S,P,F,C):", 1, 1, software_type_check},
    {":REGISTRATION FEE(S):", 49, 1, optional_value_check},
    {":REGISTRATION INCLUDES:", 187, 3, optional_value_check},
    {":PART NUMBER:", 2, 1, disk_number_check},
    {":TOTAL PARTS:", 2, 1, disk_number_check},
    {":CATEGORY:", 700, 10, category_check},
    {":HARDWARE REQUIREMENTS:", 1050, 15, hardware_requirements_check},
    {":SOFTWARE REQUIREMENTS:", 700, 10, software_requirements_check},
    {":1 LINE DESCRIPTION:", 40, 1, one_line_description_check},
    {":2 LINE DESCRIPTION:", 140, 2, two_line_description_check},
    {":LONG DESCRIPTION:", 2030, 29, long_description_check},
    {":INSTALLATION INSTRUCTIONS:", 980, 14, installation_instructions_check},
    {":STARTUP INSTRUCTIONS:", 980, 14, startup_instructions_check},
    {":KEYWORDS:", 60, 1, keywords_check},
    {":FILES ON THIS DISK AND DESCRIPTION:", 2030, 29, file_list_check},
    {":AUTHOR NAME:", 57, 1, author_name_check},
    {":AUTHOR COMPANY NAME:", 70, 1, company_name_check},
    {":AUTHOR/COMPANY ADDRESS:", 560, 10, address_check},
    {":AUTHOR DAY PHONE:", 52, 1, optional_value_check},
    {":AUTHOR EVE PHONE:", 52, 1, optional_value_check},
    {":AUTHOR FAX:", 58, 1, optional_value_check},
    {":AUTHOR COMPUSERVE ID:", 48, 1, optional_value_check},
    {":AUTHOR GENIE ID:", 53, 1, optional_value_check},
    {":SUGGESTED BBS NAME:", 12, 1, bbs_name_check},
    {":LAST UPDATE:", 57, 1, last_update_check},
    {":GENERAL DESCRIPTION/AUTHORIZATION INFO:", 980, 14, distribution_check},
    {":ASP DISTRIBUTION/AUTHORIZATION INFO:", 2030, 29, asp_remarks_check},
    {":SPECIAL AUTHOR COMMENTS:", 2030, 29, special_comments_check},
    {":VENDOR PROCESSING REMARKS:", 2030, 29, vendor_remarks_check},
    {":SPELL/VIRUS CHECK VERIFIED:", 70, 1, verification_remark_check},
}};

constexpr std::int16_t sum_of_line_limits() {
    std::int16_t sum = 0;
    for (const FieldSpec& field : kFieldTable) {
        // Adding two 16-bit numbers gives an int, hence the cast back; the limits add up to 257,
        // far inside the range.
        sum = static_cast<std::int16_t>(sum + field.max_lines);
    }
    return sum;
}

constexpr std::int16_t kMaxFileLines = sum_of_line_limits() + kSpareLines;
// 257 and 50 make 307. A changed max_lines stops the build here, a reminder that the message
// table's texts name 307 too.
static_assert(kMaxFileLines == 307);

}  // namespace

const FieldSpec& field_spec(std::int16_t field_number) {
    // Field 1 is row 0 and field 33 is row 32.
    return kFieldTable[static_cast<std::size_t>(field_number - 1)];
}

std::int16_t max_file_lines() {
    return kMaxFileLines;
}

}  // namespace pdrchk
