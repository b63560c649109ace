// One whole pdrlint run over the in-memory fake, with what it printed.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pdrlint/program.h"
#include "support/fake_system.h"

namespace pdrchk::testing {

struct LintRun {
    int status;
    std::string out;
    std::string err;
};

inline LintRun run_lint(FakeSystem& system, std::vector<std::string> args) {
    system.out.clear();
    system.err.clear();
    system.args = std::move(args);
    const int status = lint::run_pdrlint(system);
    return {status, system.out, system.err};
}

// A run's status, standard error and the report it wrote to R.CSV in the fake.
struct ReportRun {
    int status;
    std::string err;
    std::string report;
};

inline ReportRun run_with_report(FakeSystem& system, std::vector<std::string> args) {
    const int status = run_lint(system, std::move(args)).status;
    return {status, system.err, system.files["R.CSV"]};
}

}  // namespace pdrchk::testing
