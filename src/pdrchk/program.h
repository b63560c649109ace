// One whole run of the checker against a System: everything between start and exit.
#pragma once

namespace pdrchk {

class System;

// Prints everything the run has to say and ends with the banner; the exit status is always 0.
void run_program(System& system);

}  // namespace pdrchk
