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

// Where the first CR or Ctrl-Z stands in `bytes`, or npos: where the line being read stops.
// Two memchr scans (string_view::find), each as fast as the library makes it, rather than a
// test per byte: the first finds the CR, the second looks for a Ctrl-Z only before it.
constexpr std::size_t find_line_stop(std::string_view bytes) {
    const std::size_t cr = bytes.find(kCr);
    const std::size_t ctrl_z = bytes.substr(0, cr).find(kCtrlZ);
    return ctrl_z != std::string_view::npos ? ctrl_z : cr;
}

}  // namespace pdrchk
