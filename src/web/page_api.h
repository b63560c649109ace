// What the page asks of the core, bytes in and bytes or text out: pdrlint's findings and
// closing line, pdrchk.exe's console text and the file it leaves, the safe fixes and their
// diff, and the explanation of a code. Every answer is what the programs give for the same
// bytes, since they run the same code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pdrchk::web {

// How the page names the description in findings, as pdrchk.exe finds it in its folder.
inline constexpr std::string_view kShownName = "README.PDR";

struct PageLint {
    std::string findings_json;  // pdrlint --format=json: one object per finding, then the summary
    std::string closing_line;   // pdrlint's closing line, without its line end
    int errors = 0;
    int warnings = 0;
    bool stamped = false;
};

// The description linted alone, as standard input is: no folder beside it.
PageLint lint_bytes(std::string_view bytes);

struct ConsoleRun {
    std::string output;           // pdrchk.exe's standard output, byte for byte
    std::string file;             // the description as the run left it (stamped when it passed)
    std::string verification_id;  // "PDRV0D7D" when the run verified it, else empty
    bool stamped_now = false;     // the run wrote a stamp
};

// A run of pdrchk.exe on the description, with "" to check and stamp or "V" to re-verify.
ConsoleRun run_checker(std::string_view bytes, std::string_view command_tail);

struct PageFix {
    std::string bytes;               // what pdrlint --fix leaves in the file
    std::vector<std::string> notes;  // what pdrlint says of the fixes, one line each
    std::string diff;                // the unified diff of the change, empty when none
};

PageFix fix_bytes(std::string_view bytes);

// pdrlint --explain CODE's text, or empty for a code that does not exist.
std::string explain_code(std::string_view code);

// The description of the examples that the page starts from.
std::string_view template_bytes();

}  // namespace pdrchk::web
