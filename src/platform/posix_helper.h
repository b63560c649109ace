// Starting helpers on POSIX systems, for PosixSystem::start_helper.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"

namespace pdrchk {

std::unique_ptr<Helper> start_posix_helper(const std::string& program,
                                           const std::vector<std::string>& arguments);

}  // namespace pdrchk
