// How a run ends: the lines it prints last, and whether it failed (a failed run sounds the
// bell). The banner follows in either case, and the exit status is always 0.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "checks/findings.h"
#include "layout/line_store.h"

namespace pdrchk {

struct Ending {
    bool failed = true;
    std::vector<std::string> lines;
};

inline Ending fatal(std::initializer_list<std::string> lines) {
    return Ending{true, lines};
}

inline Ending success(std::initializer_list<std::string> lines) {
    return Ending{false, lines};
}

// A failed run that ends with one finding's lines, or with all of the walk's findings;
// `shown_path` is the description's path as printed.
Ending finding_ending(const Finding& finding, std::string_view shown_path);
Ending findings_ending(const std::vector<Finding>& findings, std::string_view shown_path);

// The lines that refuse a file at its first line fault; a file that cannot be read ends the
// run as a missing one.
Ending line_fault_ending(const LineFault& fault, std::string_view shown_path);

}  // namespace pdrchk
