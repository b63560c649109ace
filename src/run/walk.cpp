#include "run/walk.h"

#include "format/field_table.h"
#include "format/text.h"
#include "format/value_extraction.h"
#include "run/messages.h"

namespace pdrchk {
namespace {

// A line whose first character after the margin is ":" looks like a field's title line.
constexpr std::size_t kTitleColonIndex = 5;

bool looks_like_title(std::string_view line) {
    return line.size() > kTitleColonIndex && line[kTitleColonIndex] == ':';
}

enum class FieldClose {
    at_empty_line,  // the cursor is on the empty line that closes the field
    at_next_title,  // the closing empty line is missing; the cursor is on the next title
    past_file_end,  // the file ended inside the field
};

// Passes over the rest of the field up to its closing empty line, counting every line it
// stands on toward line_total.
FieldClose close_field(RunState& state) {
    for (;;) {
        if (line_at_cursor(state).empty()) {
            return FieldClose::at_empty_line;
        }
        add_to_line_total(state, stored_length(line_at_cursor(state)));
        ++state.walk.cursor;
        if (state.walk.cursor > state.lines.line_count()) {
            return FieldClose::past_file_end;
        }
        if (looks_like_title(line_at_cursor(state))) {
            add_error(state, msg::kEmptyLineRequired);
            return FieldClose::at_next_title;
        }
    }
}

void check_title(RunState& state) {
    const std::string_view field_title = title(state.walk.field_number);
    state.work.value_text = std::string(trim(line_at_cursor(state)));
    state.work.value_length = static_cast<std::int16_t>(field_title.size());
    if (!state.work.value_text.starts_with(field_title)) {
        add_error(state, msg::kInvalidTitle);
    }
}

}  // namespace

Ending invalid_format(std::int16_t line_number) {
    return fatal({std::string(msg::kBadFormat), std::string(msg::kOrderLayout),
                  numbered(msg::kErrorAtLine, line_number)});
}

std::optional<Ending> walk_fields(RunState& state) {
    state.totals = {};
    state.walk.cursor = 0;
    // After a missing empty line, the title-like line that was met is examined as the next
    // field's title line, so one missing line gives one finding and not a cascade.
    bool title_line_reached = false;
    for (std::int16_t field = 1; field <= kFieldCount; ++field) {
        state.walk.field_number = field;
        if (!title_line_reached) {
            ++state.walk.cursor;
        }
        check_title(state);
        rule(field)(state);
        const FieldClose close = close_field(state);
        if (close == FieldClose::past_file_end) {
            return invalid_format(state.walk.cursor);
        }
        title_line_reached = close == FieldClose::at_next_title;
    }
    state.walk.walk_end = state.walk.cursor;
    return std::nullopt;
}

}  // namespace pdrchk
