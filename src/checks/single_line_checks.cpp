// Checks of the fields whose value stands on the title line; a few also look at the line below.
#include <algorithm>
#include <string_view>

#include "checks/field_checks.h"
#include "checks/value_extraction.h"

namespace pdrchk {
namespace {

using enum FindingCode;

constexpr std::string_view kSoftwareTypes = "SPFC";
constexpr std::int16_t kMaxDiskNumber = 99;
constexpr std::int16_t kMaxDiskNumberLength = 2;
constexpr std::int16_t kMaxOneLineDescription = 40;
constexpr std::int16_t kMaxBbsNameLength = 12;
constexpr std::size_t kMaxBbsNameDotPosition = 8;  // counted from 1

// A value that is required and may stand on the title line or alone on the line below; a line
// below that is not blank is taken into the field.
FieldResult name_with_continuation(const FieldView& field, FindingCode required) {
    FieldScan scan(field);
    const bool next_line_given = !scan.next_text().empty();
    if (scan.value_is_empty() && !next_line_given) {
        scan.add(required);
    }
    scan.account_value();
    if (next_line_given) {
        scan.add_to_line_total(stored_length(scan.line_at_cursor()));
        scan.advance();
    }
    return scan.finish();
}

FieldResult required_value(const FieldView& field, FindingCode required) {
    FieldScan scan(field);
    if (scan.value_is_empty()) {
        scan.add(required);
    }
    scan.account_value();
    return scan.finish();
}

// An optional "-" and decimal digits from the start of the value; 0 when no digit stands there.
// Saturates far above any accepted number.
std::int32_t leading_number(std::string_view value) {
    constexpr std::int32_t kSaturation = 100000;
    constexpr std::int32_t kBase = 10;
    const bool negative = value.starts_with('-');
    if (negative) {
        value.remove_prefix(1);
    }
    std::int32_t number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            break;
        }
        number = std::min(number * kBase + (c - '0'), kSaturation);
    }
    return negative ? -number : number;
}

}  // namespace

FieldResult program_name_check(const FieldView& field) {
    return name_with_continuation(field, program_name_required);
}

FieldResult category_check(const FieldView& field) {
    return name_with_continuation(field, category_required);
}

FieldResult version_check(const FieldView& field) {
    return required_value(field, version_required);
}

FieldResult keywords_check(const FieldView& field) {
    return required_value(field, keywords_required);
}

FieldResult optional_value_check(const FieldView& field) {
    FieldScan scan(field);
    scan.account_value();
    return scan.finish();
}

FieldResult software_type_check(const FieldView& field) {
    FieldScan scan(field);
    if (scan.value_is_empty() || kSoftwareTypes.find(scan.value().text) == std::string::npos) {
        scan.add(software_type_required);
    }
    scan.account_value();
    return scan.finish();
}

FieldResult disk_number_check(const FieldView& field) {
    FieldScan scan(field);
    const std::int32_t disk_number = leading_number(scan.value().text);
    if (scan.value_is_empty()) {
        scan.add(disk_number_required);
    }
    if (disk_number > kMaxDiskNumber || disk_number == 0 ||
        scan.value().length > kMaxDiskNumberLength) {
        scan.add(invalid_disk_quantity);
    }
    scan.account_value();
    return scan.finish();
}

FieldResult one_line_description_check(const FieldView& field) {
    FieldScan scan(field);
    if (scan.value_is_empty()) {
        scan.add(one_line_required);
    }
    // The line below is taken as stored: even a line of spaces means a second line.
    if (scan.value().length > kMaxOneLineDescription) {
        scan.add(one_line_too_long, kMaxOneLineDescription, scan.value().length);
    } else if (!scan.line_after_cursor().empty()) {
        scan.add(one_line_too_long, kMaxOneLineDescription);
    }
    scan.account_value();
    return scan.finish();
}

FieldResult author_name_check(const FieldView& field) {
    FieldScan scan(field);
    scan.result().author_name_given = !scan.value_is_empty();
    scan.account_value();
    return scan.finish();
}

FieldResult bbs_name_check(const FieldView& field) {
    FieldScan scan(field);
    if (scan.value_is_empty()) {
        scan.add(bbs_name_required);
        return scan.finish();
    }
    const std::size_t dot = scan.value().text.find('.');
    if (scan.value().length > kMaxBbsNameLength || dot == std::string::npos ||
        dot + 1 > kMaxBbsNameDotPosition) {
        // The characters before the dot are what authors most often have too many of.
        const bool too_many_before_dot =
            dot != std::string::npos && dot + 1 > kMaxBbsNameDotPosition;
        scan.add(invalid_bbs_name, kMaxBbsNameDotPosition - 1,
                 too_many_before_dot ? static_cast<std::int32_t>(dot) : 0);
        return scan.finish();
    }
    scan.account_value();
    return scan.finish();
}

FieldResult last_update_check(const FieldView& field) {
    FieldScan scan(field);
    if (scan.value_is_empty()) {
        scan.add(last_update_required);
        return scan.finish();
    }
    scan.account_value();
    return scan.finish();
}

FieldResult verification_remark_check(const FieldView& field) {
    FieldScan scan(field);
    if (scan.value_is_empty() && scan.next_text().empty()) {
        scan.add(spelling_required);
    }
    scan.account_value();
    return scan.finish();
}

}  // namespace pdrchk
