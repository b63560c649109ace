#include "support/rule_probe.h"

#include "format/field_table.h"
#include "format/text.h"
#include "run/console.h"
#include "run/line_store.h"
#include "run/run_state.h"
#include "support/fake_system.h"

namespace pdrchk::testing {

RuleResult run_rule(const RuleCase& rule_case) {
    LineStore lines;
    for (const std::string& line : rule_case.lines) {
        lines.append(line);
    }
    FakeSystem system;
    RuleResult result;
    {
        Console console(system);
        RunState state(lines, console);
        const auto field = static_cast<std::int16_t>(rule_case.field_number);
        state.walk.field_number = field;
        state.walk.cursor = 1;
        state.author_name_given = rule_case.author_name_given;
        state.work.value_text = std::string(trim(lines.line_at(1)));
        state.work.value_length = static_cast<std::int16_t>(title(field).size());
        rule(field)(state);
        result.errors = state.errors.messages();
        result.cursor = state.walk.cursor;
        result.value_total = state.totals.value_total;
        result.line_total = state.totals.line_total;
        result.author_name_given = state.author_name_given;
    }
    result.console = system.out;
    return result;
}

}  // namespace pdrchk::testing
