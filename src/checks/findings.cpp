/*
 * Turns a fault met while loading into a finding at the same line and column; an unreadable file
 * gives none.
 */
#include "checks/findings.h"

namespace pdrchk {

std::optional<Finding> line_fault_finding(const LineFault& fault) {
    // Without a default, compilers can warn of an unhandled kind.
    switch (fault.kind) {
        case LineFaultKind::too_many_lines:
            return Finding{FindingCode::too_many_lines, fault.line, fault.column};
        case LineFaultKind::line_too_long:
            return Finding{FindingCode::line_too_long, fault.line, fault.column};
        case LineFaultKind::bad_margin:
            return Finding{FindingCode::bad_margin, fault.line, fault.column};
        case LineFaultKind::unreadable:
            break;
    }
    return std::nullopt;
}

}  // namespace pdrchk
