// Runs one field rule on a few lines, prepared as the walk prepares it, and reports what the
// rule left behind: findings, cursor, accumulators and console output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdrchk::testing {

struct RuleResult {
    std::vector<std::string> errors;
    std::int16_t cursor = 0;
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
