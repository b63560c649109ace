// The one table of findings: each code's id, the console text of pdrchk.exe, and pdrlint's
// message, explanation and fix.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/findings.h"

namespace pdrchk {

// The code whose printable id is `id` ("PDR101"), if there is one.
std::optional<FindingCode> code_of_id(std::string_view id);

// The lines that pdrchk.exe prints for `finding`; `shown_path` is the description's path as
// it is printed (escaped), for the messages that name it.
std::vector<std::string> console_lines(const Finding& finding, std::string_view shown_path);

}  // namespace pdrchk
