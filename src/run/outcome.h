// The end of a walked run: the check for an earlier stamp, "LOOP ENDS", the findings, and for
// a file that passed its identifier with the stamp (normal mode) or the comparison (option V).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "layout/line_store.h"
#include "run/console.h"
#include "run/ending.h"
#include "run/walk.h"
#include "stamp/stamp_writer.h"

namespace pdrchk {

struct OutcomeContext {
    StampTarget target;
    // Option V: the identifier that the file's stamp holds. Without it the run is a normal
    // one, which stamps a file that passes.
    std::optional<std::string> stored_id;
    std::int16_t max_file_lines;
};

Ending decide_outcome(const LineStore& lines, const WalkResult& walk, Console& console,
                      const OutcomeContext& context);

}  // namespace pdrchk
