/*
 * Parses comma lists of code prefixes and applies them to findings. CodeSelection holds such
 * prefixes, and select_findings asks it about each finding, keeping the shown ones in order and
 * counting the hidden ones by severity. shown_verdict then subtracts those counts, so it needs the
 * SelectedFindings made from the same verdict's findings.
 */
#include "intake/selection.h"

#include <algorithm>

#include "layout/text.h"

namespace pdrchk::lint {
namespace {

constexpr std::string_view kEveryCode = "ALL";

bool matches(std::string_view prefix, FindingCode code) {
    // The comparison is case-sensitive, so a prefix must already be upper case; an empty one would
    // match every code.
    return prefix == kEveryCode || code_id(code).starts_with(prefix);
}

bool matches_any_code(std::string_view prefix) {
    for (auto code = 0; code <= static_cast<int>(kLastFindingCode); ++code) {
        if (matches(prefix, static_cast<FindingCode>(code))) {
            return true;
        }
    }
    return false;
}

bool any_matches(std::span<const std::string> prefixes, FindingCode code) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [code](const std::string& prefix) { return matches(prefix, code); });
}

}  // namespace

CodeList parse_code_list(std::string_view text) {
    CodeList list;
    std::size_t start = 0;
    while (start <= text.size()) {
        // A missing comma counts as one at the end: for "PDR1,PDR5" the last pass gets 9 here and
        // sets start to 10, past the size, which ends the loop.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view entry = trim_blanks(text.substr(start, comma - start));
        start = comma + 1;
        if (entry.empty()) {
            continue;  // "PDR1," and ",," name nothing more
        }
        std::string prefix = upper_case(entry);
        if (!matches_any_code(prefix)) {
            list.unknown = std::string(entry);
            return list;
        }
        list.prefixes.push_back(std::move(prefix));
    }
    return list;
}

bool CodeSelection::shows(FindingCode code) const {
    // An absent select admits every code, but a present and empty one admits none.
    const bool selected = !select || any_matches(*select, code);
    return selected && !any_matches(ignore, code);
}

SelectedFindings select_findings(std::span<const LintFinding> findings,
                                 const CodeSelection& selection) {
    SelectedFindings selected;
    for (const LintFinding& finding : findings) {
        if (selection.shows(finding.code)) {
            selected.shown.push_back(finding);
        } else if (finding.severity == Severity::error) {
            ++selected.ignored_errors;
        } else {
            // Any severity other than error is counted as a warning.
            ++selected.ignored_warnings;
        }
    }
    return selected;
}

FileVerdict shown_verdict(const FileVerdict& verdict, const SelectedFindings& selected) {
    FileVerdict shown = verdict;
    shown.errors = std::max(0, verdict.errors - selected.ignored_errors);
    shown.warnings = std::max(0, verdict.warnings - selected.ignored_warnings);
    return shown;
}

}  // namespace pdrchk::lint
