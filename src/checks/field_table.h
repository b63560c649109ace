// The built-in description of the README.PDR layout: the 33 fields in the order in which they
// must stand, their titles and size limits, and the check of each of them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "checks/findings.h"
#include "layout/line_store.h"

namespace pdrchk {

struct FieldSpec;

// What a field's check may look at: the field's title line within the line store, its row of
// the field table, and what earlier fields decided.
struct FieldView {
    const LineStore& lines;
    std::int16_t title_line;
    const FieldSpec& entry;          // its row of the field table
    bool author_name_given = false;  // decided by :AUTHOR NAME:
};

// What a field's check found and decided; the walk applies it.
struct FieldResult {
    std::vector<Finding> findings;
    std::vector<Finding> notices;           // shown at once; they never fail the file
    std::int16_t last_line = 0;             // the last line the check takes into the field
    std::int32_t value_amount = 0;          // to add to value_total
    std::int32_t line_amount = 0;           // to add to line_total
    std::optional<bool> author_name_given;  // for the fields that follow
};

using FieldCheck = FieldResult (*)(const FieldView&);

struct FieldSpec {
    std::string_view title;
    std::int16_t max_chars;
    std::int16_t max_lines;
    FieldCheck check;
};

inline constexpr std::int16_t kFieldCount = 33;

// The field of `field_number`, counted from 1 to kFieldCount; the number is the caller's to
// keep in range.
const FieldSpec& field_spec(std::int16_t field_number);

inline std::string_view title(std::int16_t field_number) {
    return field_spec(field_number).title;
}

// A line whose first character after the margin is ":" looks like a field's title line: the
// walks take it for the next field when a field's closing empty line is missing.
inline constexpr std::size_t kTitleColonIndex = 5;
inline bool looks_like_title(std::string_view line) {
    return line.size() > kTitleColonIndex && line[kTitleColonIndex] == ':';
}

// Lines a description may have: every field's line limit and fifty more.
std::int16_t max_file_lines();

}  // namespace pdrchk
