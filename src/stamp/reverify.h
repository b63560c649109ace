// Re-verification (option V): find the last stamp in the file and the identifier it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "layout/line_store.h"

namespace pdrchk {

struct FoundStamp {
    std::int16_t stamp_line_number = 0;
    std::string stored_id;  // the heading line's last eight characters, as stored
};

// The stamp nearest the end of the file whose heading line is followed by the credit line and
// the owner line; nothing when the file holds no such stamp.
std::optional<FoundStamp> find_stamp(const LineStore& lines);

}  // namespace pdrchk
