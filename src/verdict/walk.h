// The walk over the 33 fields: each field is its title line, the lines its check takes, any
// further lines, and one empty line that closes it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "checks/findings.h"
#include "layout/line_store.h"

namespace pdrchk {

// The two running totals from which the identifier is made; both wrap.
struct Accumulators {
    std::int16_t value_total = 0;
    std::int32_t line_total = 0;
};

struct WalkResult {
    std::vector<Finding> findings;  // in the order found
    std::vector<Finding> notices;   // shown at once, in the order found; never fail the file
    std::optional<Finding> fatal;   // the layout cannot be followed: the walk stopped here
    Accumulators totals;
    std::int16_t walk_end = 0;  // the cursor after the last field
};

// Visits fields 1 to 33 in order.
WalkResult walk_fields(const LineStore& lines);

}  // namespace pdrchk
