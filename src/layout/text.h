// Small text helpers for the description format. Texts are 8-bit characters; the only white
// space that trimming knows is the space and the NUL character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// A space or a tab: what an editor shows as nothing.
constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Without leading and trailing spaces and tabs: how the programs read texts of their own
// (option lists, protocol headers, an extractor's listing), unlike a description's values.
constexpr std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// True for a line that is not empty and holds nothing but spaces and tabs.
constexpr bool holds_only_blanks(std::string_view line) {
    if (line.empty()) {
        return false;
    }
    for (const char c : line) {
        if (!is_blank(c)) {
            return false;
        }
    }
    return true;
}

// Only the letters a to z change.
std::string upper_case(std::string_view text);

// The digits of every hexadecimal number the programs write.
inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The byte's two upper-case hex digits: "0D".
void append_hex_byte(std::string& out, std::uint8_t byte);

struct Utf8Character {
    char32_t code_point = 0;
    std::size_t length = 0;  // 2 to 4 bytes
};

// The multibyte UTF-8 character that starts at `at`, when a valid one does (shortest form, no
// surrogate, at most U+10FFFF). A single ASCII byte is not reported: it is its own character.
std::optional<Utf8Character> multibyte_character_at(std::string_view bytes, std::size_t at);

// How many bytes the character that starts at `at` takes: its UTF-8 length when valid, else 1.
std::size_t character_length_at(std::string_view bytes, std::size_t at);

// What the escaper does with a byte that is not part of a valid UTF-8 character and not a
// control: pdrchk.exe keeps it (a DOS name in its code page prints as it always has), pdrlint
// escapes it.
enum class StrayBytes { kept, escaped };

// `text` as it may reach a terminal: CR, LF and TAB become \r, \n and \t; every other control
// byte (below 0x20, and 0x7F), each byte of a C1 control (U+0080 to U+009F, which a terminal
// may act on) and each byte 0x80 to 0x9F that is not part of a valid UTF-8 character become
// \xNN; every other valid UTF-8 character stays as it is, and so does a stray byte when kept.
// A path printed this way cannot start a line of its own or reach the terminal as a control
// sequence.
void append_printable(std::string& out, std::string_view text, StrayBytes stray);

// pdrchk.exe's paths: a path without control bytes prints unchanged.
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
