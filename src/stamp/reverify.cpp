#include "stamp/reverify.h"

#include "stamp/stamp_format.h"

namespace pdrchk {
namespace {

bool contains(std::string_view line, std::string_view text) {
    return line.find(text) != std::string_view::npos;
}

std::optional<std::int16_t> last_heading_line(const LineStore& lines) {
    const std::string heading = std::string(kMargin) + std::string(kStampHeading);
    for (auto n = static_cast<std::int16_t>(lines.line_count()); n >= 1; --n) {
        if (contains(lines.line_at(n), heading)) {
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
