// Which codes a run shows: --select and --ignore (or the configuration's keys), each a comma
// list of codes or prefixes that stand for a group ("PDR5": every advice). Ignoring a code
// hides its findings; it never changes what pdrchk.exe would make of the file.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checks/findings.h"

namespace pdrchk::lint {

// A parsed list: upper-case prefixes, each matching at least one code ("ALL" matches every
// code), or the first entry that names none.
struct CodeList {
    std::vector<std::string> prefixes;
    std::string unknown;  // the entry that matches no code, as written; empty when all do
};

CodeList parse_code_list(std::string_view text);

struct CodeSelection {
    std::optional<std::vector<std::string>> select;  // nothing: every code
    std::vector<std::string> ignore;

    // A code is shown when a selected prefix matches it and no ignored one does, so that
    // "--select PDR5 --ignore PDR504" keeps the other advice.
    bool shows(FindingCode code) const;
};

// A description's findings as the selection leaves them, with what it hid.
struct SelectedFindings {
    std::vector<LintFinding> shown;
    int ignored_errors = 0;
    int ignored_warnings = 0;
};

SelectedFindings select_findings(std::span<const LintFinding> findings,
                                 const CodeSelection& selection);

// The verdict as the shown findings count it: the ignored ones are not counted.
FileVerdict shown_verdict(const FileVerdict& verdict, const SelectedFindings& selected);

}  // namespace pdrchk::lint
