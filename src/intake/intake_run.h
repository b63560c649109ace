// One run over the jobs of an intake: found on one thread, checked on the workers, received on
// the program's thread in order (or as they are done), printed whole, counted, and written to
// the report; a file that another process keeps locked is tried once more at the end.
#pragma once

#include <string_view>

#include "intake/settings.h"

namespace pdrchk {
class IoStatus;
class System;
}  // namespace pdrchk

namespace pdrchk::lint {

// Exit statuses: no errors, errors found, a usage error or a description that cannot be read.
inline constexpr int kExitClean = 0;
inline constexpr int kExitErrors = 1;
inline constexpr int kExitTrouble = 2;

// The exit status of a run whose whole output was one write to standard output: clean, or
// trouble, said on standard error, when the write failed.
int written(System& system, const IoStatus& status);

// `version` names the tool in a SARIF log.
int run_intake(System& system, const Settings& settings, std::string_view version);

}  // namespace pdrchk::lint
