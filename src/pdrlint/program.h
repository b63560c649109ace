// One run of pdrlint against a System: the command line, the descriptions it names, their
// findings in the chosen format, the fixes, and the exit status.
#pragma once

namespace pdrchk {
class System;
}

namespace pdrchk::lint {

// Exit statuses: no errors, errors found, a usage error or a description that cannot be read.
inline constexpr int kExitClean = 0;
inline constexpr int kExitErrors = 1;
inline constexpr int kExitTrouble = 2;

int run_pdrlint(System& system);

}  // namespace pdrchk::lint
