// The documents' names: a file: URI made a path of this system, for the folder that the file
// list is compared with and the bytes that were saved.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pdrchk::lsp {

// "file:///home/a/README.PDR" -> "/home/a/README.PDR", "file:///C:/X/README.PDR" ->
// "C:/X/README.PDR", "file://host/share/README.PDR" -> "//host/share/README.PDR"; percent
// escapes decoded. Nothing for another scheme, or an escape that decodes to a NUL byte.
std::optional<std::string> path_of_uri(std::string_view uri);

// The last part of a URI's path, decoded: how a document is named in findings.
std::string name_in_uri(std::string_view uri);

}  // namespace pdrchk::lsp
