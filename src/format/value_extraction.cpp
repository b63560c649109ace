/*
 * Splits a trimmed title line into spacing flag and value, and records findings and running totals
 * in the shared RunState. extract_value must run first and once per title line, since it
 * overwrites the title's length it reads from value_length; account_value then relies on the flag
 * and the value length left behind.
 */
#include "format/value_extraction.h"

#include <string>

#include "format/text.h"
#include "run/messages.h"

namespace pdrchk {

void extract_value(RunState& state) {
    WorkValues& work = state.work;
    const std::string line = work.value_text;  // the trimmed title line
    const auto title_length = static_cast<std::size_t>(work.value_length);
    // The flag must be taken while value_length still holds the title's length.
    work.space_after_title = line.size() > title_length && line[title_length] == ' ';
    // A line shorter than the title is taken whole, since substr would throw past its end. With
    // title length 8, "Version: 1.2" gives the value "1.2" and length 3.
    const std::string_view remainder =
        line.size() >= title_length ? std::string_view(line).substr(title_length) : line;
    work.value_text = std::string(trim(remainder));
    work.value_length = static_cast<std::int16_t>(work.value_text.size());
}

void add_error(RunState& state, std::string_view text) {
    state.errors.add(std::string(text) + decimal(state.walk.cursor));
}

void add_limit_error(RunState& state, std::string_view prefix, std::int16_t limit,
                     std::string_view middle) {
    state.work.limit_text = decimal(limit);
    add_error(state, std::string(prefix) + state.work.limit_text + std::string(middle));
}

void account_value(RunState& state) {
    if (state.work.value_length <= 0) {
        return;
    }
    if (!state.work.space_after_title) {
        add_error(state, msg::kSpaceRequired);
        return;
    }
    state.totals.value_total = add_wrapping(state.totals.value_total, state.work.value_length);
}

void take_next_text(RunState& state) {
    state.work.next_text = std::string(trim(line_after_cursor(state)));
}

void add_to_line_total(RunState& state, std::int32_t amount) {
    state.totals.line_total = add_wrapping(state.totals.line_total, amount);
}

}  // namespace pdrchk
