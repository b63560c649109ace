// The walk over the 33 fields that does not stop: the same checks as pdrchk.exe's walk, but
// after an extra or missing empty line, a missing field or a title in the wrong case it finds
// its place again at the next title it recognises, so one fault gives one finding at its own
// line. It reads a paragraph break inside a field as a line of spaces, and a margin that holds a
// tab as the margin, as the author meant them (each is a finding of its own).
#pragma once

#include <array>
#include <set>
#include <vector>

#include "checks/field_table.h"
#include "checks/findings.h"
#include "layout/line_store.h"

namespace pdrchk::lint {

struct RecoveredWalk {
    std::vector<Finding> findings;  // the fields' own findings, and the layout's
    std::vector<Finding> notices;
    // Lines that hold only blanks where the walk expects the empty line that closes a field:
    // the ones that a fix may empty.
    std::set<int> blank_closing_lines;
    // Empty lines inside a field's value, followed by more of it: the walk read each as a line
    // of spaces, and a fix makes it one.
    std::set<int> paragraph_breaks;
    std::int32_t walk_end = 0;  // the last field's closing empty line
    // The line of each field's title as the walk found it, by field number; 0 where the walk
    // did not find the field.
    std::array<std::int32_t, kFieldCount + 1> title_lines{};
};

RecoveredWalk walk_recovering(const LineStore& lines);

}  // namespace pdrchk::lint
