// The layout of a description file at the level of bytes and lines.
#pragma once

#include <cstddef>
#include <string_view>

namespace pdrchk {

// Every non-empty line begins with this margin (at least; more spaces are allowed).
inline constexpr std::string_view kMargin = "     ";
// The longest line a description may hold, margin included.
inline constexpr std::size_t kMaxLineLength = 75;
// A CR ends a line, an LF right after it belongs to that line end, and a Ctrl-Z ends the text.
inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';
inline constexpr char kCtrlZ = 0x1A;
// The line end that the program writes, into the file and onto the console, on every system.
inline constexpr std::string_view kLineEnd = "\r\n";

}  // namespace pdrchk
