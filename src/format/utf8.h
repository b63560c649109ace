// Byte-level helpers shared by the hints, the fixes and the SARIF columns. A description is
// bytes of any code page; UTF-8 is recognised where it is valid and every other byte stands
// for itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pdrchk::lint {

inline constexpr char kCtrlZ = 0x1A;
inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';
inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The text a checker reads: everything before the first Ctrl-Z.
constexpr std::string_view text_before_ctrl_z(std::string_view bytes) {
    return bytes.substr(0, bytes.find(kCtrlZ));
}

struct Utf8Character {
    char32_t code_point = 0;
    std::size_t length = 0;  // 2 to 4 bytes
};

// The multibyte UTF-8 character that starts at `at`, when a valid one does (shortest form, no
// surrogate, at most U+10FFFF). A single ASCII byte is not reported: it is its own character.
std::optional<Utf8Character> multibyte_character_at(std::string_view bytes, std::size_t at);

// How many bytes the character that starts at `at` takes: its UTF-8 length when valid, else 1.
std::size_t character_length_at(std::string_view bytes, std::size_t at);

// A file, folder or archive entry name as pdrlint shows it on a terminal: every valid UTF-8
// character stays as it is, except the C1 controls U+0080 to U+009F, which a terminal may act
// on; CR, LF and TAB become \r, \n and \t; every other control byte (below 0x20, and 0x7F),
// each byte of a C1 control and each byte that is not part of a valid UTF-8 character becomes
// \xNN, with upper-case hex digits.
void append_printable_name(std::string& out, std::string_view name);
std::string printable_name(std::string_view name);

}  // namespace pdrchk::lint
