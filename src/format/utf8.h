// Byte-level helpers shared by the hints, the fixes and the SARIF columns. A description is
// bytes of any code page; UTF-8 is recognised where it is valid (layout/text.h) and every
// other byte stands for itself.
#pragma once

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

}  // namespace pdrchk::lint
