/*
 * Splits a field's title line into spacing flag and value once, when a FieldScan is built, then
 * gathers the check's findings and amounts in one result until finish() hands it over.
 */
#include "checks/value_extraction.h"

#include "layout/text.h"

namespace pdrchk {

TitleValue extract_value(std::string_view trimmed_line, std::size_t title_length) {
    TitleValue value;
    value.space_after_title =
        trimmed_line.size() > title_length && trimmed_line[title_length] == ' ';
    // Without the size test, substr would throw std::out_of_range for a line shorter than the
    // title.
    const std::string_view remainder =
        trimmed_line.size() >= title_length ? trimmed_line.substr(title_length) : trimmed_line;
    value.text = std::string(trim(remainder));
    value.length = static_cast<std::int16_t>(value.text.size());
    return value;
}

FieldScan::FieldScan(const FieldView& field)
    : field_(field),
      cursor_(field.title_line),
      value_(extract_value(trim(field.lines.line_at(field.title_line)), field.entry.title.size())) {
    result_.last_line = cursor_;
}

std::string_view FieldScan::next_text() const {
    return trim(line_after_cursor());
}

void FieldScan::add(FindingCode code, std::int32_t number, std::int32_t measured) {
    result_.findings.push_back({code, cursor_, 0, number, measured});
}

void FieldScan::account_value() {
    if (value_.length <= 0) {
        return;
    }
    if (!value_.space_after_title) {
        add(FindingCode::space_required);
        return;
    }
    add_to_value_total(value_.length);
}

// Moves the result out, so it must be the last call that touches the findings or amounts of this
// scan.
FieldResult FieldScan::finish() {
    result_.last_line = cursor_;
    return std::move(result_);
}

}  // namespace pdrchk
