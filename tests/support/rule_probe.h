// Runs one field rule on a few lines, prepared as the walk prepares it, and reports what the
// rule left behind: findings, cursor, accumulators and console output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/console.h"
#include "run/line_store.h"
#include "run/run_state.h"
#include "support/fake_system.h"

namespace pdrchk::testing {

// A line store holding `lines`, numbered from 1.
LineStore line_store_of(const std::vector<std::string>& lines);

// The shared records of a run over `lines`, as the walk and the rules see them, with a console
// that prints into a fake system.
class ProbeRun {
  public:
    explicit ProbeRun(const std::vector<std::string>& lines)
        : lines_(line_store_of(lines)), console_(system_), state_(lines_, console_) {}
    ProbeRun(const ProbeRun&) = delete;
    ProbeRun& operator=(const ProbeRun&) = delete;

    RunState& state() { return state_; }

    // What was printed so far.
    const std::string& console_output() {
        console_.flush();
        return system_.out;
    }

  private:
    LineStore lines_;
    FakeSystem system_;
    Console console_;
    RunState state_;
};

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
