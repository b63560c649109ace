// The scan of the lines after the walk for a stamp that a normal run must not stamp again.
#pragma once

#include <cstdint>

#include "layout/line_store.h"

namespace pdrchk {

// What the lines after the walk hold: whether one of them, short of the file's last line,
// carries a stamp's marker text, and where the scan ended (line_count when the file goes on
// past walk_end, else walk_end). A normal run refuses the one and measures the other against
// the highest line it accepts.
struct TrailingScan {
    bool marker_found = false;
    std::int32_t end = 0;
};

TrailingScan scan_for_prior_stamp(const LineStore& lines, std::int16_t walk_end);

}  // namespace pdrchk
