// A finding is a value: what was found (a stable code), where (line, and column where known)
// and the number it names (a limit). Front ends render it; the checks never print.
#pragma once

#include <cstdint>
#include <string_view>

namespace pdrchk {

// Every fault that the line tests, the walk and the field checks can find. The printable ids
// (PDR101...) are stable: scripts and documentation refer to them.
enum class FindingCode : std::uint8_t {
    // The lines (PDR1xx).
    line_too_long,
    bad_margin,
    too_many_lines,
    stamp_would_overfill,
    // The order of the fields (PDR2xx).
    invalid_title,
    empty_line_required,
    invalid_format,
    space_required,
    // The values (PDR3xx).
    program_name_required,
    version_required,
    software_type_required,
    disk_number_required,
    invalid_disk_quantity,
    category_required,
    hardware_required,
    hardware_too_many_lines,
    software_required,
    software_too_many_lines,
    one_line_required,
    one_line_too_long,
    two_line_required,
    two_line_too_long,
    long_required,
    long_too_long,
    installation_required,
    installation_too_long,
    startup_required,
    startup_too_long,
    keywords_required,
    file_list_format,
    file_list_required,
    company_required,
    company_too_long,
    address_required,
    address_too_long,
    address_too_many_lines,
    bbs_name_required,
    invalid_bbs_name,
    last_update_required,
    distribution_required,
    distribution_too_long,
    asp_too_long,
    special_too_long,
    vendor_too_long,
    spelling_required,
    // The stamp (PDR4xx).
    previously_verified,
    verification_failed,
};

struct Finding {
    FindingCode code;
    std::int32_t line = 0;    // 1-based; the line the finding belongs to
    std::int32_t column = 0;  // 1-based; 0 where no column is known
    std::int32_t number = 0;  // the limit the finding names, where it names one
    bool operator==(const Finding&) const = default;
};

// The stable printable id of a code, such as "PDR101".
std::string_view code_id(FindingCode code);

}  // namespace pdrchk
