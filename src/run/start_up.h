// Start-up: the system version test, the program's own name, and which README.PDR the run
// reads: the one in the current folder, else the one beside the executable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run/ending.h"

namespace pdrchk {

class System;

inline constexpr std::string_view kDescriptionName = "README.PDR";
inline constexpr std::string_view kProgramName = "PDRCHK.EXE";

// Sets `description_path` to the file the run will read, or ends the run.
std::optional<Ending> start_up(System& system, std::string& description_path);

// The folder part of `path`, up to and including its last separator; empty when it has none.
std::string directory_of(std::string_view path, std::string_view separators);

// The README.PDR held by the folder `dir`: a regular file of exactly that name, else the one
// regular file whose name differs from it only in case (as found on disk).
std::optional<std::string> locate_description(System& system, const std::string& dir);

}  // namespace pdrchk
