// Rules of the fields whose value stands on the title line; a few also look at the line below.
#include <algorithm>
#include <string_view>

#include "format/field_rules.h"
#include "format/text.h"
#include "format/value_extraction.h"
#include "run/messages.h"

namespace pdrchk {
namespace {

constexpr std::string_view kSoftwareTypes = "SPFC";
constexpr std::int16_t kMaxDiskNumber = 99;
constexpr std::int16_t kMaxDiskNumberLength = 2;
constexpr std::int16_t kMaxOneLineDescription = 40;
constexpr std::int16_t kMaxBbsNameLength = 12;
constexpr std::size_t kMaxBbsNameDotPosition = 8;  // counted from 1

bool value_is_empty(const RunState& state) {
    return state.work.value_length == 0;
}

// A value that is required and may stand on the title line or alone on the line below; a line
// below that is not blank is taken into the field.
void name_with_continuation(RunState& state, std::string_view required) {
    extract_value(state);
    take_next_text(state);
    if (value_is_empty(state) && state.work.next_text.empty()) {
        add_error(state, required);
    }
    account_value(state);
    if (!state.work.next_text.empty()) {
        add_to_line_total(state, stored_length(line_at_cursor(state)));
        ++state.walk.cursor;
    }
}

void required_value(RunState& state, std::string_view required) {
    extract_value(state);
    if (value_is_empty(state)) {
        add_error(state, required);
    }
    account_value(state);
}

// An optional "-" and decimal digits from the start of the value; 0 when no digit stands there.
// Saturates far above any accepted number.
std::int32_t leading_number(std::string_view value) {
    constexpr std::int32_t kSaturation = 100000;
    const bool negative = value.starts_with('-');
    if (negative) {
        value.remove_prefix(1);
    }
    std::int32_t number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            break;
        }
        number = std::min(number * 10 + (c - '0'), kSaturation);
    }
    return negative ? -number : number;
}

}  // namespace

void program_name_rule(RunState& state) {
    name_with_continuation(state, msg::kProgramNameRequired);
}

void category_rule(RunState& state) {
    name_with_continuation(state, msg::kCategoryRequired);
}

void version_rule(RunState& state) {
    required_value(state, msg::kVersionRequired);
}

void keywords_rule(RunState& state) {
    required_value(state, msg::kKeywordsRequired);
}

void optional_value_rule(RunState& state) {
    extract_value(state);
    account_value(state);
}

void software_type_rule(RunState& state) {
    extract_value(state);
    if (value_is_empty(state) || kSoftwareTypes.find(state.work.value_text) == std::string::npos) {
        add_error(state, msg::kSoftwareTypeRequired);
    }
    account_value(state);
}

void disk_number_rule(RunState& state) {
    extract_value(state);
    const std::int32_t disk_number = leading_number(state.work.value_text);
    if (value_is_empty(state)) {
        add_error(state, msg::kDiskNumberRequired);
    }
    if (disk_number > kMaxDiskNumber || disk_number == 0 ||
        state.work.value_length > kMaxDiskNumberLength) {
        add_error(state, msg::kInvalidDiskQuantity);
    }
    account_value(state);
}

void one_line_description_rule(RunState& state) {
    extract_value(state);
    if (value_is_empty(state)) {
        add_error(state, msg::kOneLineRequired);
    }
    // The line below is taken as stored: even a line of spaces means a second line.
    if (state.work.value_length > kMaxOneLineDescription || !line_after_cursor(state).empty()) {
        add_error(state, msg::kOneLineTooLong);
    }
    account_value(state);
}

void author_name_rule(RunState& state) {
    extract_value(state);
    state.author_name_given = !value_is_empty(state);
    account_value(state);
}

void bbs_name_rule(RunState& state) {
    extract_value(state);
    if (value_is_empty(state)) {
        add_error(state, msg::kBbsNameRequired);
        return;
    }
    const std::size_t dot = state.work.value_text.find('.');
    if (state.work.value_length > kMaxBbsNameLength || dot == std::string::npos ||
        dot + 1 > kMaxBbsNameDotPosition) {
        add_error(state, msg::kInvalidBbsName);
        return;
    }
    account_value(state);
}

void last_update_rule(RunState& state) {
    extract_value(state);
    if (value_is_empty(state)) {
        add_error(state, msg::kLastUpdateRequired);
        return;
    }
    account_value(state);
}

void verification_remark_rule(RunState& state) {
    extract_value(state);
    take_next_text(state);
    if (value_is_empty(state) && state.work.next_text.empty()) {
        add_error(state, msg::kSpellingRequired);
    }
    account_value(state);
}

}  // namespace pdrchk
