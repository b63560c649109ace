// One run of pdrlint against a System: the command line, the descriptions it names, their
// findings in the chosen format, the fixes, and the exit status.
#pragma once

#include "intake/intake_run.h"

namespace pdrchk {
class System;
}

namespace pdrchk::lint {

int run_pdrlint(System& system);

}  // namespace pdrchk::lint
