// Rules of the fields whose value may run on below the title line: a block of lines that ends
// at the first empty line (for the requirement lists, at the first blank line).
#include <string_view>

#include "format/field_rules.h"
#include "format/field_table.h"
#include "format/text.h"
#include "format/value_extraction.h"
#include "run/console.h"
#include "run/messages.h"

namespace pdrchk {
namespace {

// Requirement lists hold at most this many lines, the title line counted.
constexpr std::int16_t kMaxRequirementLines = 29;
constexpr std::int16_t kMaxTwoLineDescription = 140;

enum class Presence {
    value_or_next_line,            // required on the title line or the line below; checking goes on
    value_or_next_line_else_stop,  // the same, but a missing value ends the rule
    title_line_value,              // required on the title line itself; missing ends the rule
    optional,                      // a missing title-line value ends the rule silently
};

struct BlockRule {
    Presence presence;
    std::string_view required;      // presence message
    std::int16_t limit;             // character limit of the whole block
    std::string_view limit_prefix;  // the limit message, before the limit
    bool limit_in_text;             // the limit message carries its limit in its own text
};

bool next_line_is_empty(const RunState& state) {
    return line_after_cursor(state).empty();
}

// True when the rule goes on after the presence test.
bool check_presence(RunState& state, Presence presence, std::string_view required) {
    const bool no_value = state.work.value_length == 0;
    switch (presence) {
        case Presence::value_or_next_line:
            if (no_value && next_line_is_empty(state)) {
                add_error(state, required);
            }
            return true;
        case Presence::value_or_next_line_else_stop:
            if (no_value && next_line_is_empty(state)) {
                add_error(state, required);
                return false;
            }
            return true;
        case Presence::title_line_value:
            if (no_value) {
                add_error(state, required);
                return false;
            }
            return true;
        case Presence::optional:
            return !no_value;
    }
    return true;
}

// Takes every following non-empty line into the block, adding its stored length to
// value_length; gives the number of lines taken.
std::int16_t scan_block(RunState& state) {
    std::int16_t taken = 0;
    while (!next_line_is_empty(state)) {
        ++state.walk.cursor;
        state.work.value_length =
            add_wrapping(state.work.value_length, stored_length(line_at_cursor(state)));
        ++taken;
    }
    return taken;
}

void check_block_length(RunState& state, const BlockRule& rule) {
    if (state.work.value_length <= rule.limit) {
        return;
    }
    if (rule.limit_in_text) {
        add_error(state, rule.limit_prefix);
    } else {
        add_limit_error(state, rule.limit_prefix, rule.limit, msg::kCharLimitAtLine);
    }
}

void run_block_rule(RunState& state, const BlockRule& rule) {
    extract_value(state);
    if (!check_presence(state, rule.presence, rule.required)) {
        return;
    }
    account_value(state);
    scan_block(state);
    add_to_line_total(state, state.work.value_length);
    check_block_length(state, rule);
}

BlockRule limited_by_table(RunState& state, Presence presence, std::string_view required,
                           std::string_view limit_prefix) {
    return {presence, required, max_chars(state.walk.field_number), limit_prefix, false};
}

// A list of requirements, one per line, counted but not measured.
void run_requirement_rule(RunState& state, std::string_view required,
                          std::string_view too_many_lines) {
    extract_value(state);
    take_next_text(state);
    if (state.work.value_length == 0 && state.work.next_text.empty()) {
        add_error(state, required);
    }
    account_value(state);
    if (state.work.next_text.empty()) {
        return;
    }
    add_to_line_total(state, stored_length(line_at_cursor(state)));
    ++state.walk.cursor;
    std::int16_t block_line_count = 2;
    while (block_line_count <= kMaxRequirementLines) {
        take_next_text(state);
        if (state.work.next_text.empty()) {
            return;
        }
        ++block_line_count;
        ++state.walk.cursor;
    }
    state.errors.add(std::string(too_many_lines));
}

}  // namespace

void hardware_requirements_rule(RunState& state) {
    run_requirement_rule(state, msg::kHardwareRequired, msg::kHardwareTooManyLines);
}

void software_requirements_rule(RunState& state) {
    run_requirement_rule(state, msg::kSoftwareRequired, msg::kSoftwareTooManyLines);
}

void two_line_description_rule(RunState& state) {
    run_block_rule(state, {Presence::value_or_next_line, msg::kTwoLineRequired,
                           kMaxTwoLineDescription, msg::kTwoLineTooLong, true});
}

void long_description_rule(RunState& state) {
    run_block_rule(state, limited_by_table(state, Presence::value_or_next_line, msg::kLongRequired,
                                           msg::kLongTooLong));
}

void installation_instructions_rule(RunState& state) {
    run_block_rule(state, limited_by_table(state, Presence::value_or_next_line,
                                           msg::kInstallationRequired, msg::kInstallationTooLong));
}

void startup_instructions_rule(RunState& state) {
    run_block_rule(state, limited_by_table(state, Presence::value_or_next_line,
                                           msg::kStartupRequired, msg::kStartupTooLong));
}

void distribution_rule(RunState& state) {
    run_block_rule(state, limited_by_table(state, Presence::title_line_value,
                                           msg::kDistributionRequired, msg::kDistributionTooLong));
}

void asp_remarks_rule(RunState& state) {
    run_block_rule(state, limited_by_table(state, Presence::optional, {}, msg::kAspTooLong));
}

void special_comments_rule(RunState& state) {
    run_block_rule(state, limited_by_table(state, Presence::optional, {}, msg::kSpecialTooLong));
}

void vendor_remarks_rule(RunState& state) {
    run_block_rule(state, limited_by_table(state, Presence::optional, {}, msg::kVendorTooLong));
}

void company_name_rule(RunState& state) {
    extract_value(state);
    if (state.work.value_length == 0 && next_line_is_empty(state) && !state.author_name_given) {
        add_error(state, msg::kCompanyRequired);
        return;
    }
    account_value(state);
    // The name may go on over one more line; both count toward the limit.
    state.work.value_length =
        add_wrapping(state.work.value_length, stored_length(line_after_cursor(state)));
    const std::int16_t limit = max_chars(state.walk.field_number);
    if (state.work.value_length > limit) {
        add_limit_error(state, msg::kCompanyTooLong, limit, msg::kCharLimitAtLine);
    }
}

void address_rule(RunState& state) {
    extract_value(state);
    if (!check_presence(state, Presence::value_or_next_line_else_stop, msg::kAddressRequired)) {
        return;
    }
    account_value(state);
    const std::int16_t block_line_count = static_cast<std::int16_t>(1 + scan_block(state));
    add_to_line_total(state, state.work.value_length);
    const std::int16_t char_limit = max_chars(state.walk.field_number);
    if (state.work.value_length > char_limit) {
        // Too long an address is only a warning: it is shown at once and does not fail the file.
        state.work.limit_text = decimal(char_limit);
        state.console.write_line(msg::kAddressWarning);
        state.console.write_line(std::string(msg::kAddressTooLong) + state.work.limit_text +
                                 std::string(msg::kCharLimitAtLine) + decimal(state.walk.cursor));
    }
    const std::int16_t line_limit = max_lines(state.walk.field_number);
    if (block_line_count > line_limit) {
        add_limit_error(state, msg::kAddressTooLong, line_limit, msg::kLineLimitAtLine);
    }
}

}  // namespace pdrchk
