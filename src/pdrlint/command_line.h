// pdrlint's command line, read with CLI11 into the settings of one run.
#pragma once

#include <optional>
#include <string_view>

#include "intake/settings.h"

namespace pdrchk {
class System;
}

namespace pdrchk::lint {

inline constexpr std::string_view kVersion = "pdrlint 1.0B";

// The settings, or the exit status of a run that ends with the command line: --help,
// --version, or a usage error already written to standard error.
struct CommandLine {
    std::optional<Settings> settings;
    int exit_status = 0;
};

CommandLine read_command_line(System& system);

}  // namespace pdrchk::lint
