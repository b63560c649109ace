#include "verdict/walk.h"

#include <string_view>

#include "checks/field_table.h"
#include "checks/value_extraction.h"
#include "layout/text.h"

namespace pdrchk {
namespace {

enum class FieldClose {
    at_empty_line,  // the cursor is on the empty line that closes the field
    at_next_title,  // the closing empty line is missing; the cursor is on the next title
    past_file_end,  // the file ended inside the field
};

class Walk {
  public:
    explicit Walk(const LineStore& lines) : lines_(lines) {}

    WalkResult run() {
        // After a missing empty line, the title-like line that was met is examined as the next
        // field's title line, so one missing line gives one finding and not a cascade.
        bool title_line_reached = false;
        for (std::int16_t field = 1; field <= kFieldCount; ++field) {
            if (!title_line_reached) {
                ++cursor_;
            }
            const FieldSpec& field_row = field_spec(field);
            check_title(field_row);
            apply(field_row.check({lines_, cursor_, field_row, author_name_given_}));
            const FieldClose close = close_field();
            if (close == FieldClose::past_file_end) {
                result_.fatal = Finding{FindingCode::invalid_format, cursor_};
                return std::move(result_);
            }
            title_line_reached = close == FieldClose::at_next_title;
        }
        result_.walk_end = cursor_;
        return std::move(result_);
    }

  private:
    std::string_view line_at_cursor() const { return lines_.line_at(cursor_); }

    void add(FindingCode code) { result_.findings.push_back({code, cursor_}); }

    void add_to_line_total(std::int32_t amount) {
        result_.totals.line_total = add_wrapping(result_.totals.line_total, amount);
    }

    void check_title(const FieldSpec& field_row) {
        if (!trim(line_at_cursor()).starts_with(field_row.title)) {
            add(FindingCode::invalid_title);
        }
    }

    void apply(FieldResult&& field) {
        result_.findings.insert(result_.findings.end(), field.findings.begin(),
                                field.findings.end());
        result_.notices.insert(result_.notices.end(), field.notices.begin(), field.notices.end());
        cursor_ = field.last_line;
        result_.totals.value_total = add_wrapping(result_.totals.value_total, field.value_amount);
        add_to_line_total(field.line_amount);
        if (field.author_name_given) {
            author_name_given_ = *field.author_name_given;
        }
    }

    // Passes over the rest of the field up to its closing empty line, counting every line it
    // stands on toward line_total.
    FieldClose close_field() {
        for (;;) {
            if (line_at_cursor().empty()) {
                return FieldClose::at_empty_line;
            }
            add_to_line_total(stored_length(line_at_cursor()));
            ++cursor_;
            if (lines_.is_past_end(cursor_)) {
                return FieldClose::past_file_end;
            }
            if (looks_like_title(line_at_cursor())) {
                add(FindingCode::empty_line_required);
                return FieldClose::at_next_title;
            }
        }
    }

    const LineStore& lines_;
    std::int16_t cursor_ = 0;  // the line under examination; it only grows
    bool author_name_given_ = false;
    WalkResult result_;
};

}  // namespace

WalkResult walk_fields(const LineStore& lines) {
    return Walk(lines).run();
}

}  // namespace pdrchk
