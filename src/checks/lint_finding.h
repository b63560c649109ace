// The linter front end's own records: what it reports about one description file, independent
// of how the checks found it. Plain data, filled by the checks and read by the output formats.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdrchk::lint {

enum class Severity { error, warning };

// Positions count bytes, as the format's limits do; the SARIF log converts them.
struct LintFinding {
    std::string file;  // as shown to the user: "README.PDR", "sub/README.PDR"
    int line = 0;      // 1-based; 0 when the finding is about the whole file
    int column = 0;    // 1-based byte column; 0 when unknown
    // 1-based byte column of the first byte after the span (exclusive, as SARIF's endColumn),
    // so a single byte at column 76 spans 76 to 77; empty when the span's end is unknown.
    std::optional<int> end_column;
    Severity severity = Severity::error;
    std::string code;                // "PDR101"
    std::string message;             // "line is longer than 75 characters"
    std::vector<std::string> notes;  // hints, each printed as a note of its own
};

// One rule as the SARIF log's tool driver lists it.
struct RuleInfo {
    std::string_view code;
    std::string_view short_description;
    std::string_view help;
};

// The result for one file, printed after its findings.
struct FileVerdict {
    std::string file;
    int errors = 0;
    int warnings = 0;
    bool stamped = false;
    std::string verification_id;  // the stamp's identifier, when stamped
    bool stamp_verifies = false;
};

}  // namespace pdrchk::lint
