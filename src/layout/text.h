// Small text helpers for the description format. Texts are 8-bit characters; the only white
// space that trimming knows is the space and the NUL character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pdrchk {

constexpr bool is_trimmed_character(char c) {
    return c == ' ' || c == '\0';
}

// Without leading spaces and NUL characters.
constexpr std::string_view trim_leading(std::string_view text) {
    while (!text.empty() && is_trimmed_character(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// Without leading and trailing spaces and NUL characters; a tab stays.
constexpr std::string_view trim(std::string_view text) {
    text = trim_leading(text);
    while (!text.empty() && is_trimmed_character(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Only the letters a to z change.
std::string upper_case(std::string_view text);

// `text` with every control byte (below 0x20, and 0x7F) written as an escape: \r, \n, \t or
// \xHH. A path printed this way cannot start a line of its own or reach the terminal as a
// control sequence; a path without control bytes prints unchanged.
std::string printable(std::string_view text);

// Decimal digits with a leading minus sign when negative, no space, no leading zeros.
std::string decimal(std::int64_t number);

// The value of a 16-bit counter after `amount` is added, wrapping modulo 65,536 as the
// format's counters do.
constexpr std::int16_t add_wrapping(std::int16_t counter, std::int32_t amount) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(
        static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(amount)));
}

// The same for the 32-bit counter.
constexpr std::int32_t add_wrapping(std::int32_t counter, std::int32_t amount) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) +
                                     static_cast<std::uint32_t>(amount));
}

}  // namespace pdrchk
