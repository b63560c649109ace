// Start-up: the system version test, the program's own name, and which README.PDR the run
// reads: the one in the current folder, else the one beside the executable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pdrchk/ending.h"
#include "verdict/locate.h"

namespace pdrchk {

class System;

inline constexpr std::string_view kProgramName = "PDRCHK.EXE";

// Sets `description_path` to the file the run will read, or ends the run.
std::optional<Ending> start_up(System& system, std::string& description_path);

}  // namespace pdrchk
