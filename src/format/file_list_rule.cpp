// The rule of the list of files on the disk: one entry a line below the title line, each a
// file name, a space and a description, up to the first empty line.
#include <string_view>

#include "format/field_rules.h"
#include "format/text.h"
#include "format/value_extraction.h"
#include "run/messages.h"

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

// Tests one entry; a well-formed one counts toward value_total.
void check_entry(RunState& state) {
    const std::string_view entry = trim_leading(line_at_cursor(state));
    bool faulty = false;
    if (!name_is_followed_by_space(entry)) {
        add_error(state, msg::kFileListFormat);
        faulty = true;
    }
    if (!dot_is_in_place(entry)) {
        add_error(state, msg::kFileListFormat);
        faulty = true;
    }
    if (!faulty) {
        state.totals.value_total =
            add_wrapping(state.totals.value_total, static_cast<std::int32_t>(entry.size()));
    }
}

}  // namespace

void file_list_rule(RunState& state) {
    add_to_line_total(state, stored_length(line_at_cursor(state)));
    ++state.walk.cursor;  // the list begins on the line after the title
    extract_value(state);
    if (state.work.value_length > 0) {
        add_error(state, msg::kFileListFormat);
        return;
    }
    std::int16_t block_line_count = 0;
    while (!line_at_cursor(state).empty()) {
        add_to_line_total(state, 1);  // an entry counts as one, whatever its length
        ++block_line_count;
        check_entry(state);
        ++state.walk.cursor;
    }
    if (block_line_count == 0) {
        add_error(state, msg::kFileListRequired);
    }
}

}  // namespace pdrchk
