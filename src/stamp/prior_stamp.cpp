/*
 * Searches line by line from walk_end onward and stops at the first line that holds any one of
 * three marker texts.
 */
#include "stamp/prior_stamp.h"

#include "stamp/stamp_format.h"

namespace pdrchk {
namespace {

bool holds_marker(std::string_view line) {
    return line.find(kStampHeading) != std::string_view::npos ||
           line.find(kCreditMarker) != std::string_view::npos ||
           line.find(kOwnerMarker) != std::string_view::npos;
}

}  // namespace

TrailingScan scan_for_prior_stamp(const LineStore& lines, std::int16_t walk_end) {
    std::int32_t line = walk_end;
    for (; !lines.is_past_end(line + 1); ++line) {
        if (holds_marker(lines.line_at(line))) {
            return {true, line};
        }
    }
    return {false, line};
}

}  // namespace pdrchk
