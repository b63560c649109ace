// The check of the list of files on the disk: one entry a line below the title line, each a
// file name, a space and a description, up to the first empty line.
#include <string_view>

#include "checks/field_checks.h"
#include "checks/value_extraction.h"
#include "layout/text.h"

namespace pdrchk {
namespace {

// The name before the first space has 1 to 12 characters.
constexpr std::size_t kMaxFirstSpacePosition = 13;  // counted from 1
// A "." among the first 12 characters has at most 8 characters before it.
constexpr std::size_t kDotSearchWidth = 12;
constexpr std::size_t kMaxDotPosition = 9;  // counted from 1

// 1-based position of the first `c` among the first `width` characters, or 0.
std::size_t position_of(std::string_view text, char c, std::size_t width) {
    const std::size_t found = text.substr(0, width).find(c);
    return found == std::string_view::npos ? 0 : found + 1;
}

bool name_is_followed_by_space(std::string_view entry) {
    const std::size_t p = position_of(entry, ' ', entry.size());
    return p >= 1 && p <= kMaxFirstSpacePosition;
}

bool dot_is_in_place(std::string_view entry) {
    const std::size_t q = position_of(entry, '.', kDotSearchWidth);
    return q == 0 || q <= kMaxDotPosition;
}

// Tests the entry under the cursor; a well-formed one counts toward value_total.
void check_entry(FieldScan& scan) {
    const std::string_view entry = trim_leading(scan.line_at_cursor());
    bool faulty = false;
    if (!name_is_followed_by_space(entry)) {
        scan.add(FindingCode::file_list_format);
        faulty = true;
    }
    if (!dot_is_in_place(entry)) {
        scan.add(FindingCode::file_list_format);
        faulty = true;
    }
    if (!faulty) {
        scan.add_to_value_total(static_cast<std::int32_t>(entry.size()));
    }
}

}  // namespace

FieldResult file_list_check(const FieldView& field) {
    FieldScan scan(field);
    scan.add_to_line_total(stored_length(scan.line_at_cursor()));
    scan.advance();  // the list begins on the line after the title
    if (!scan.value_is_empty()) {
        // A value on the title line is reported at the list's first line.
        scan.add(FindingCode::file_list_format);
        return scan.finish();
    }
    std::int16_t block_line_count = 0;
    while (!scan.line_at_cursor().empty()) {
        scan.add_to_line_total(1);  // an entry counts as one, whatever its length
        ++block_line_count;
        check_entry(scan);
        scan.advance();
    }
    if (block_line_count == 0) {
        scan.add(FindingCode::file_list_required);
    }
    return scan.finish();
}

}  // namespace pdrchk
