// Running external programs on Windows, for WindowsSystem::run_child and find_program.
#pragma once

#include <string>

#include "platform/child_process.h"

namespace pdrchk {

ChildOutcome run_windows_child(const ChildRequest& request);
// `name` in the absolute folders of PATH, else in `own_folder`; empty when in neither.
std::string find_windows_program(const std::string& name, const std::string& own_folder);

}  // namespace pdrchk
