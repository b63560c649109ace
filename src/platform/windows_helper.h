// Starting helpers on Windows, for WindowsSystem::start_helper.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"

namespace pdrchk {

std::unique_ptr<Helper> start_windows_helper(const std::string& program,
                                             const std::vector<std::string>& arguments);

}  // namespace pdrchk
