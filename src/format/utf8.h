// Byte-level helpers shared by the hints, the fixes, the SARIF columns and the language
// server's positions. A description is
// bytes of any code page; UTF-8 is recognised where it is valid (layout/text.h) and every
// other byte stands for itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "layout/layout.h"
#include "layout/text.h"

namespace pdrchk::lint {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The text a checker reads: everything before the first Ctrl-Z.
constexpr std::string_view text_before_ctrl_z(std::string_view bytes) {
    return bytes.substr(0, bytes.find(kCtrlZ));
}

// A file, folder or archive entry name as pdrlint shows it on a terminal: pdrchk.exe's
// escaper (layout/text.h), and besides each byte that is not part of a valid UTF-8 character
// becomes \xNN, with upper-case hex digits.
void append_printable_name(std::string& out, std::string_view name);
std::string printable_name(std::string_view name);

// The units a reader of the bytes as decoded text counts in a line: UTF-8 bytes or UTF-16 code
// units. A byte that is not part of a valid UTF-8 character stands for one replacement
// character (U+FFFD), as a decoder shows it: one UTF-16 unit, three UTF-8 bytes.
enum class TextUnits { utf8, utf16 };

// The units of `line_bytes` before its byte `byte_offset`; an offset inside a character
// counts the whole character when `round_up`, else none of it, so a range never cuts one.
// Past the line's bytes each byte is one unit.
int units_before(std::string_view line_bytes, std::size_t byte_offset, TextUnits units,
                 bool round_up = false);

// The byte offset in `line_bytes` where `count` units end: a count that falls inside a
// character gives the character's start, one past the line gives the line's end.
std::size_t byte_offset_of(std::string_view line_bytes, int count, TextUnits units);

}  // namespace pdrchk::lint
