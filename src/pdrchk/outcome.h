// The end of a walked run: the check for an earlier stamp, "LOOP ENDS", the findings, and for
// a file that passed its identifier with the stamp (normal mode) or the comparison (option V).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "layout/line_store.h"
#include "pdrchk/console.h"
#include "pdrchk/ending.h"
#include "stamp/guarded_write.h"
#include "verdict/walk.h"

namespace pdrchk {

struct OutcomeContext {
    WriteTarget target;
    // Option V: the identifier that the file's stamp holds. Without it the run is a normal
    // one, which stamps a file that passes.
    std::optional<std::string> stored_id;
    std::int16_t max_file_lines;
};

Ending decide_outcome(const LineStore& lines, const WalkResult& walk, Console& console,
                      const OutcomeContext& context);

}  // namespace pdrchk
