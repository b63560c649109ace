// The end of a walked run: the check for an earlier stamp, "LOOP ENDS", the findings, and for
// a file that passed its identifier with the stamp (normal mode) or the comparison (option V).
#pragma once

#include "layout/line_store.h"
#include "pdrchk/console.h"
#include "pdrchk/ending.h"
#include "stamp/guarded_write.h"
#include "verdict/judgement.h"

namespace pdrchk {

struct OutcomeContext {
    WriteTarget target;
    bool verify = false;  // option V; a normal run stamps a file that passes
};

Ending decide_outcome(const LineStore& lines, const Judgement& judgement, Console& console,
                      const OutcomeContext& context);

}  // namespace pdrchk
