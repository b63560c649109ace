// Everything pdrlint finds in one description, and its verdict, which is pdrchk.exe's: a file
// has errors exactly when a normal run of pdrchk.exe would not stamp it (for a stamped file:
// exactly when pdrchk.exe V fails).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "checks/findings.h"
#include "layout/line_store.h"

namespace pdrchk::lint {

struct LintOptions {
    std::string shown_name;  // how the file is named in findings
    // The names of the files beside the description, for the file list's warnings; nothing
    // when the description does not stand in a folder.
    std::optional<std::vector<std::string>> neighbours = {};
    // The description's own file name, which the list need not name.
    std::string own_name = {};
    // Whether the result keeps the fields' values, for a vendor's catalogue.
    bool keep_values = false;
};

struct LintResult {
    std::vector<LintFinding> findings;  // in the order of the file
    FileVerdict verdict;
    bool stamped = false;
    // With keep_values, each field's value by field number (0 unused), as the walk found it: its
    // lines joined by a space, without its title; empty where the walk did not find the field,
    // or where an error stands above its title.
    std::vector<std::string> values = {};
};

LintResult lint_description(const LenientText& text, const LintOptions& options);

// A finding's message as pdrlint prints it: its field's title and the limit it names filled
// in, the value measured against that limit after it. No token is ever left in it.
std::string finding_message(const Finding& finding);

// A code's message as a pattern, for --explain and the rules of a SARIF log: "<title>" stands
// for a field's title and "<n>" for the limit a finding names.
std::string general_message(FindingCode code);

// What --explain prints for a code: "PDR101: <pattern> (error)", the explanation and the fix,
// each paragraph apart, ending in a line end.
std::string explanation_text(FindingCode code);

}  // namespace pdrchk::lint
