// Names as libarchive gives them on Windows, in UTF-16 (archive_entry_pathname_w), as the
// UTF-8 that pdrlint holds every name in.
#pragma once

#include <string>
#include <string_view>

namespace pdrchk::lint {

// A lone surrogate, which no name can show, becomes U+FFFD.
std::string utf8_of_utf16(std::u16string_view wide);

}  // namespace pdrchk::lint
