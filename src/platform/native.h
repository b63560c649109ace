// The System of the machine the program runs on, built once by main.
#pragma once

#include <memory>

#include "platform/system.h"

namespace pdrchk {

// Also prepares the process: a closed output pipe or an exceeded file-size limit must turn into
// failed writes that the program handles, not into signals that kill it.
std::unique_ptr<System> make_native_system(int argc, char** argv);

}  // namespace pdrchk
