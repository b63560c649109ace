// The walk over the 33 fields: each field is its title line, the lines its rule takes, any
// further lines, and one empty line that closes it.
#pragma once

#include <optional>

#include "run/ending.h"
#include "run/run_state.h"

namespace pdrchk {

// Visits fields 1 to 33 and sets walk_end. Ends the run when the file ends inside a field.
std::optional<Ending> walk_fields(RunState& state);

// The three lines that refuse a layout the walk cannot follow, naming `line_number`.
Ending invalid_format(std::int16_t line_number);

}  // namespace pdrchk
