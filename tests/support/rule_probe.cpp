#include "support/rule_probe.h"

#include "format/field_table.h"
#include "format/text.h"

namespace pdrchk::testing {

LineStore line_store_of(const std::vector<std::string>& lines) {
    LineStore store;
    for (const std::string& line : lines) {
        store.append(line);
    }
    return store;
}

RuleResult run_rule(const RuleCase& rule_case) {
    ProbeRun probe(rule_case.lines);
    RunState& state = probe.state();
    const auto field = static_cast<std::int16_t>(rule_case.field_number);
    state.walk.field_number = field;
    state.walk.cursor = 1;
    state.author_name_given = rule_case.author_name_given;
    state.work.value_text = std::string(trim(state.lines.line_at(1)));
    state.work.value_length = static_cast<std::int16_t>(title(field).size());
    rule(field)(state);
    return {state.errors.messages(), state.walk.cursor,      state.totals.value_total,
            state.totals.line_total, probe.console_output(), state.author_name_given};
}

}  // namespace pdrchk::testing
