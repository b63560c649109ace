// The three output formats of the linter: text for a person at a terminal, JSON lines for
// scripts, one SARIF 2.1.0 log for code-scanning services and editors, and GitHub Actions'
// workflow commands for annotations on a pull request. Every function
// appends to a string; writing it out is the caller's business. Lines end in LF.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checks/findings.h"

namespace pdrchk::lint {

// --format=text|json|sarif|github
enum class Format { text, json, sarif, github };

// --color=auto|always|never
enum class ColorMode { automatic, always, never };

std::optional<ColorMode> parse_color_mode(std::string_view text);

// Whether text output gets ANSI colours. An explicit choice on the command line wins over the
// environment; `automatic` colours a terminal unless NO_COLOR is set (present and not empty,
// as no-color.org defines it: the caller tests that).
bool use_color(ColorMode mode, bool is_terminal, bool no_color_env_set);

// --- text --------------------------------------------------------------------------------
// "README.PDR:31:76: error: line is longer than 75 characters [PDR101]", then one indented
// "note:" line per note. Without a column the position is "file:line:", without a line
// "file:". Control bytes in names and messages are written as escapes (\r, \x1B), so a
// file name cannot start a line of its own or reach the terminal as a control sequence.
void append_text_finding(std::string& out, const LintFinding& finding, bool color);

// "README.PDR: 3 errors, 1 warning", "README.PDR: passes; pdrchk.exe will stamp it", or
// "README.PDR: stamped, verification ID PDRV0DD6 verifies"; warnings of a passing file follow.
// `verdict` counts the shown findings; errors that the selection hid still fail the file:
// "README.PDR: passes pdrlint's selection; pdrchk.exe would not stamp it: 2 ignored errors".
void append_text_closing(std::string& out, const FileVerdict& verdict, bool color,
                         int ignored_errors = 0);
// The same words without the file's name, as an editor shows them on the first line.
std::string closing_words(const FileVerdict& verdict, int ignored_errors = 0);

// --- GitHub Actions ------------------------------------------------------------------------
// One workflow command per finding, which the Actions log shows as an annotation:
//   ::error file=README.PDR,line=31,col=76,endColumn=77,title=PDR101::line is longer than 75
// (notes follow the message as lines of their own). "%", CR and LF are escaped in the message,
// ":" and "," too in the properties; an unknown line or column is left out.
void append_github_finding(std::string& out, const LintFinding& finding);

// --- JSON lines ----------------------------------------------------------------------------
// One object per line:
//   {"file":..,"line":31,"column":76,"end_column":null,"severity":"error","code":"PDR101",
//    "message":..,"notes":[..]}
// An unknown position (a 0 in the finding, an empty end column) is null; the notes are an
// array, one string per note, so a reader never has to split them. Bytes that are not UTF-8
// become U+FFFD rather than failing the output.
void append_json_finding(std::string& out, const LintFinding& finding);
//   {"summary":true,"file":..,"errors":3,"warnings":1,"passes":false,"stamped":false,
//    "verification_id":null,"stamp_verifies":false}
// With errors that the selection hid, "ignored_errors":N follows, and "passes" stays false.
void append_json_summary(std::string& out, const FileVerdict& verdict, int ignored_errors = 0);

// --- SARIF -------------------------------------------------------------------------------
// SARIF counts columns in UTF-16 code units ("utf16CodeUnits"), the unit in which editors
// (VS Code, the language server protocol) and web viewers index a line, so a viewer marks the
// right characters without converting. The findings' byte columns are converted using the
// bytes of their lines.

// The bytes of one line of the file, without its line end; empty when the line is unknown.
// Hidden past its end, every byte counts as one unit.
using LineBytes = std::function<std::string_view(int line_number)>;

struct SarifFile {
    std::span<const LintFinding> findings;
    LineBytes line_bytes;  // may be empty: columns then count bytes, right for ASCII lines
};

struct ToolInfo {
    std::string_view version;
    std::string_view information_uri;  // left out when empty
};

// The UTF-16 column of a 1-based byte column in `line`. A byte column inside a multibyte
// character gives that character's column; as an exclusive end it gives the column after it,
// so a span never cuts a character. Bytes that are not UTF-8 count as one unit each, as a
// decoder shows each of them as one replacement character.
enum class ColumnEdge { start, exclusive_end };
int utf16_column(std::string_view line, int byte_column, ColumnEdge edge);

// A file name as shown, made a relative URI reference: every byte but the unreserved ones,
// the sub-delimiters, "@" and "/" is percent-encoded, ":" too, so a name can never read as
// a scheme. Names are expected with "/" between folders.
std::string uri_reference(std::string_view file);

// A submission the run could not check for findings: a notification of the invocation.
struct SarifNotification {
    std::string file;
    std::string message;
};

// What a run over many submissions adds to its log: an invocation with its notifications and
// exit code, and the summary as the run's properties.
struct SarifRunFacts {
    std::vector<SarifNotification> notifications;
    int exit_code = 0;
    std::string summary;
};

// The whole log: the tool driver with every rule, one run, the results of every file in order,
// and the run's facts when there are any.
void append_sarif(std::string& out, const ToolInfo& tool, std::span<const RuleInfo> rules,
                  std::span<const SarifFile> files, const SarifRunFacts* facts = nullptr);

// --- one run's output ----------------------------------------------------------------------
// The output of a run in its format, chosen once at the start: each description's part, made
// on any thread (a renderer holds nothing that changes), and the run's end.
class Renderer {
  public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    virtual ~Renderer() = default;

    // Whether each description is kept for one document at the end (SARIF) rather than shown
    // when it is done.
    virtual bool keeps_to_the_end() const = 0;
    // Whether a line about the run (what became of a fix) goes with the findings on standard
    // output; else it goes to standard error, out of the way of a reader of the format.
    virtual bool notes_with_findings() const = 0;
    // One description's shown findings and its verdict as they count it, unless they are
    // kept to the end; `ignored_errors` are the errors the selection hid.
    virtual void append_description(std::string& out, std::span<const LintFinding> findings,
                                    const FileVerdict& verdict, int ignored_errors) const = 0;
    // The run's end: the summary line (empty when there is none to show) in text, the whole
    // log of the kept descriptions in SARIF.
    virtual void append_end(std::string& out, std::span<const SarifFile> kept,
                            std::string_view summary) const = 0;
};

// How the output shows: coloured (text only), and whether the closing and summary lines (in
// JSON the summary objects) come after the findings (not with --quiet).
struct TextLook {
    bool color = false;
    bool closing_lines = true;
};

// `rules` must outlive the renderer; only SARIF uses `tool` and `rules`.
std::unique_ptr<Renderer> make_renderer(Format format, const TextLook& look, const ToolInfo& tool,
                                        std::span<const RuleInfo> rules);

}  // namespace pdrchk::lint
