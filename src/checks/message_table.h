// The one place where a finding becomes the console text of pdrchk.exe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checks/findings.h"

namespace pdrchk {

// The lines that pdrchk.exe prints for `finding`; `shown_path` is the description's path as
// it is printed (escaped), for the messages that name it.
std::vector<std::string> console_lines(const Finding& finding, std::string_view shown_path);

}  // namespace pdrchk
