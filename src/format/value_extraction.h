// What every field rule shares: splitting the title line into the spacing flag and the value,
// recording a finding with the cursor's line number, and settling the title line's value.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run_state.h"

namespace pdrchk {

// With value_text the trimmed title line and value_length the title's length: sets
// space_after_title, then replaces value_text and value_length by the value and its length.
void extract_value(RunState& state);

// Records `text` followed by the cursor's line number.
void add_error(RunState& state, std::string_view text);

// Records "<prefix><limit><middle><line number>", the form of every limit message.
void add_limit_error(RunState& state, std::string_view prefix, std::int16_t limit,
                     std::string_view middle);

// A value on the title line needs a space after the title; a well-spaced value counts toward
// value_total. An empty value does neither.
void account_value(RunState& state);

// The stored line under the cursor, and the one after it.
inline std::string_view line_at_cursor(const RunState& state) {
    return state.lines.line_at(state.walk.cursor);
}
inline std::string_view line_after_cursor(const RunState& state) {
    return state.lines.line_at(state.walk.cursor + 1);
}

// Sets next_text to the line after the cursor, trimmed.
void take_next_text(RunState& state);

// A line's length as stored, margin and trailing spaces included.
inline std::int32_t stored_length(std::string_view line) {
    return static_cast<std::int32_t>(line.size());
}

// Adds to line_total, wrapping as a 32-bit counter.
void add_to_line_total(RunState& state, std::int32_t amount);

}  // namespace pdrchk
