/*
 * Puts a case's lines in a fresh store, runs the one check the field table gives for its number,
 * and flattens the outcome into strings and numbers a test can compare.
 */
#include "support/rule_probe.h"

#include "checks/field_table.h"
#include "checks/message_table.h"
#include "layout/text.h"

namespace pdrchk::testing {

LineStore line_store_of(const std::vector<std::string>& lines) {
    LineStore store;
    for (const std::string& line : lines) {
        store.append(line);
    }
    return store;
}

RuleResult run_rule(const RuleCase& rule_case) {
    const LineStore lines = line_store_of(rule_case.lines);
    const FieldSpec& field_row = field_spec(static_cast<std::int16_t>(rule_case.field_number));
    // The 1 is the title line's number, so the case's first line must be the title.
    const FieldResult field = field_row.check({lines, 1, field_row, rule_case.author_name_given});
    RuleResult result;
    for (const Finding& finding : field.findings) {
        for (std::string& line : console_lines(finding, {})) {
            result.errors.push_back(std::move(line));
        }
    }
    for (const Finding& notice : field.notices) {
        for (const std::string& line : console_lines(notice, {})) {
            result.console += line + "\r\n";
        }
    }
    result.cursor = field.last_line;
    // Added to zero, so both totals hold this field's amounts alone.
    result.value_total = add_wrapping(std::int16_t{0}, field.value_amount);
    result.line_total = add_wrapping(std::int32_t{0}, field.line_amount);
    // A check that decides nothing here leaves the case's own flag standing.
    result.author_name_given = field.author_name_given.value_or(rule_case.author_name_given);
    return result;
}

}  // namespace pdrchk::testing
