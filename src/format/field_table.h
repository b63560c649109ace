// The built-in description of the README.PDR layout: the 33 fields in the order in which they
// must stand, their titles and size limits, and the rule that checks each of them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pdrchk {

struct RunState;

// Checks one field's value with the cursor on its title line; see field_rules.h.
using FieldRule = void (*)(RunState&);

struct FieldSpec {
    std::string_view title;
    std::int16_t max_chars;
    std::int16_t max_lines;
    FieldRule rule;
};

inline constexpr std::int16_t kFieldCount = 33;

// The field of `field_number`, counted from 1.
const FieldSpec& field_spec(std::int16_t field_number);

inline std::string_view title(std::int16_t field_number) {
    return field_spec(field_number).title;
}
inline std::int16_t max_chars(std::int16_t field_number) {
    return field_spec(field_number).max_chars;
}
inline std::int16_t max_lines(std::int16_t field_number) {
    return field_spec(field_number).max_lines;
}
inline FieldRule rule(std::int16_t field_number) {
    return field_spec(field_number).rule;
}

// Lines a description may have: every field's line limit and fifty more.
std::int16_t max_file_lines();

}  // namespace pdrchk
