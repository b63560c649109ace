#include "stamp/reverify.h"

#include "stamp/stamp_format.h"

namespace pdrchk {
namespace {

bool contains(std::string_view line, std::string_view text) {
    return line.find(text) != std::string_view::npos;
}

// Whether the line holds the heading with the margin before it. The heading is looked for
// first and the margin checked after: a search that starts with the margin's space stops at
// nearly every byte of a description.
bool contains_heading(std::string_view line) {
    for (std::size_t at = line.find(kStampHeading, kMargin.size()); at != std::string_view::npos;
         at = line.find(kStampHeading, at + 1)) {
        if (line.substr(at - kMargin.size(), kMargin.size()) == kMargin) {
            return true;
        }
    }
    return false;
}

std::optional<std::int16_t> last_heading_line(const LineStore& lines) {
    for (auto n = static_cast<std::int16_t>(lines.line_count()); n >= 1; --n) {
        if (contains_heading(lines.line_at(n))) {
            return n;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<FoundStamp> find_stamp(const LineStore& lines) {
    const std::optional<std::int16_t> n = last_heading_line(lines);
    if (!n) {
        return std::nullopt;
    }
    const std::string_view heading_line = lines.line_at(*n);
    if (!contains(lines.line_at(*n + 1), kCreditMarker) ||
        !contains(lines.line_at(*n + 2), kOwnerMarker)) {
        return std::nullopt;
    }
    return FoundStamp{
        *n, std::string(heading_line.substr(heading_line.size() - kVerificationIdLength))};
}

}  // namespace pdrchk
