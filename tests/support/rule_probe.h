// Runs one field's check on a few lines, as the walk runs it, and reports what the check
// found and decided, with its findings in pdrchk.exe's words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layout/line_store.h"

namespace pdrchk::testing {

// A line store holding `lines`, numbered from 1.
LineStore line_store_of(const std::vector<std::string>& lines);

struct RuleResult {
    std::vector<std::string> errors;
    std::int16_t cursor = 0;  // the last line the check took
    std::int16_t value_total = 0;
    std::int32_t line_total = 0;
    std::string console;  // lines printed at once, CR LF ended
    bool author_name_given = false;
};

struct RuleCase {
    int field_number;
    std::vector<std::string> lines;  // stored lines, from line 1; the title line is line 1
    bool author_name_given = false;
};

RuleResult run_rule(const RuleCase& rule_case);

}  // namespace pdrchk::testing
