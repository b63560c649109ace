// The end of a walked run: the check for an earlier stamp, "LOOP ENDS", the findings, and for
// a file that passed its identifier with the stamp (normal mode) or the comparison (option V).
#pragma once

#include <cstdint>
#include <string>

#include "run/ending.h"
#include "run/run_state.h"
#include "stamp/stamp_writer.h"

namespace pdrchk {

struct OutcomeContext {
    StampTarget target;
    const std::string& stored_id;  // option V only: the identifier the stamp holds
    std::int16_t max_file_lines;
};

Ending decide_outcome(RunState& state, const OutcomeContext& context);

}  // namespace pdrchk
