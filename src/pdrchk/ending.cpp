/*
 * Turns findings and line faults into the closing lines of a failed run.
 */
#include "pdrchk/ending.h"

#include "checks/message_table.h"
#include "checks/messages.h"

namespace pdrchk {

Ending finding_ending(const Finding& finding, std::string_view shown_path) {
    return Ending{true, console_lines(finding, shown_path)};
}

Ending findings_ending(const std::vector<Finding>& findings, std::string_view shown_path) {
    // A new Ending starts as failed, so the result is a failed run even when the list is empty.
    Ending ending;
    for (const Finding& finding : findings) {
        for (std::string& line : console_lines(finding, shown_path)) {
            ending.lines.push_back(std::move(line));
        }
    }
    return ending;
}

Ending line_fault_ending(const LineFault& fault, std::string_view shown_path) {
    if (const std::optional<Finding> finding = line_fault_finding(fault)) {
        return finding_ending(*finding, shown_path);
    }
    // A fault that has no finding of its own ends the run with the not-found line.
    return Ending{true, {std::string(msg::kNotFound)}};
}

}  // namespace pdrchk
