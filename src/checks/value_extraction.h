// What every field check shares: the title line split into the spacing flag and the value, a
// cursor over the field's lines, findings recorded at the cursor's line, and the running
// amounts for value_total and line_total.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "checks/field_table.h"

namespace pdrchk {

// The title line, trimmed, less the title's length of characters: the flag that a space
// follows the title, and the value, trimmed.
struct TitleValue {
    bool space_after_title = false;
    std::string text;
    std::int16_t length = 0;
};

// `trimmed_line` is the trimmed title line. The title's length is cut from its front whether or
// not the line begins with the title; a line shorter than the title is taken whole.
TitleValue extract_value(std::string_view trimmed_line, std::size_t title_length);

// A line's length as stored, margin and trailing spaces included.
inline std::int32_t stored_length(std::string_view line) {
    return static_cast<std::int32_t>(line.size());
}

// One check at work: where it stands in the field and what it has found so far. It lives only
// for the length of one check; the check hands back its result.
class FieldScan {
  public:
    explicit FieldScan(const FieldView& field);

    std::int16_t cursor() const { return cursor_; }
    std::string_view line_at_cursor() const { return field_.lines.line_at(cursor_); }
    std::string_view line_after_cursor() const { return field_.lines.line_at(cursor_ + 1); }
    // The line after the cursor, trimmed.
    std::string_view next_text() const;
    void advance() { ++cursor_; }

    const TitleValue& value() const { return value_; }
    bool value_is_empty() const { return value_.length == 0; }

    // A finding at the cursor's line: the limit it names, and what was measured against it.
    void add(FindingCode code, std::int32_t number = 0, std::int32_t measured = 0);
    // A value on the title line needs a space after the title; a well-spaced value counts
    // toward value_total. An empty value does neither.
    void account_value();
    void add_to_value_total(std::int32_t amount) { result_.value_amount += amount; }
    void add_to_line_total(std::int32_t amount) { result_.line_amount += amount; }
    FieldResult& result() { return result_; }

    // The result, with the cursor as the last line taken.
    FieldResult finish();

  private:
    const FieldView& field_;
    std::int16_t cursor_;
    TitleValue value_;
    FieldResult result_;
};

}  // namespace pdrchk
