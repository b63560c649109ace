// The safe automatic fixes: changes to a description's bytes that an editor does not show and
// that never touch a value's words. Pure functions from bytes to bytes and a report.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checks/findings.h"
#include "lint/lint_description.h"

namespace pdrchk::lint {

// In the order the report lists them.
enum class FixKind {
    byte_order_mark,  // a UTF-8 byte order mark at the start removed
    line_ends,        // every line end made CR LF
    punctuation,      // curly quotes, dashes, non-breaking space, ellipsis, (C) (R) (TM) made ASCII
    margin_tabs,      // leading blanks that hold a tab made the five-space margin
    trailing_blanks,  // spaces and tabs after a line's last visible byte removed
    blank_empty_lines,  // the blanks of an "empty" line removed, where the caller asked
    paragraph_breaks,   // an empty line inside a field given the margin's spaces, where asked
    list_tabs,          // the blanks holding a tab after a listed name made two spaces, where asked
};

struct FixRequest {
    // The findings' edits, in the file's own offsets: each empties a line where the walk
    // expects the empty line that closes a field, or gives an empty line inside a field the
    // margin's spaces. An emptying is made only when its range is the whole of one line (not
    // its line end) and holds nothing but spaces and tabs, a filling only on an empty line;
    // any other edit is left alone, so an edit made for other bytes cannot harm these.
    std::vector<ByteEdit> edits;
};

// The edits that the findings carry.
FixRequest fixes_of(std::span<const LintFinding> findings);

struct FixCount {
    FixKind kind;
    int lines = 0;  // how many lines the fix changed

    friend bool operator==(const FixCount&, const FixCount&) = default;
};

struct FixResult {
    std::string bytes;
    std::vector<FixCount> applied;  // one entry per kind that changed something, in kind order

    bool changed() const { return !applied.empty(); }
};

// Fixes the text before the first Ctrl-Z; the first Ctrl-Z and everything after it are kept
// byte for byte. Fixing the result again changes nothing.
//
// The caller must not pass a file that carries a stamp: the stamp covers the exact bytes of
// the text, so any fix would break it. This function does not recognise a stamp.
FixResult fix_description(std::string_view file_bytes, const FixRequest& request);

// A description fixed to its fixed point in one go: the fixes, then the findings of the fixed
// text, and again while they ask for more (a file with lone LF line ends holds its lines of
// blanks only once its line ends are fixed). `before` is the lint of `file_bytes`.
struct SettledFix {
    FixResult fix;     // the bytes at the end and what every round changed, counted together
    LintResult after;  // the lint of those bytes
};
SettledFix fix_until_settled(std::string_view file_bytes, const LintResult& before,
                             const LintOptions& options);

// The plain ASCII that --fix puts for the UTF-8 character at `at` of `text`, when it has one:
// the character's bytes and their replacement.
struct AsciiSwap {
    std::string_view from;  // UTF-8
    std::string_view to;    // ASCII
};
std::optional<AsciiSwap> ascii_swap_at(std::string_view text, std::size_t at);

// The bytes with every line end before the first Ctrl-Z (CR LF, a lone CR, a lone LF) made
// CR LF, and nothing else changed; and how many line ends that changes.
std::string with_crlf_line_ends(std::string_view file_bytes);
int count_converted_line_ends(std::string_view file_bytes);

// Only the line ends converted, and the lint of the result: a fix that always applies, since
// the faults it uncovers were there all along.
SettledFix line_ends_only(std::string_view file_bytes, const LintOptions& options);

// Why the settled fixes of `file_bytes` are refused, or nothing: only when they leave more
// errors than the text had, both counted with the text split at every line end it uses. The
// reason names the fixes beyond the line ends and the first error they would cause.
std::optional<std::string> refusal_of(std::string_view file_bytes, const SettledFix& settled,
                                      const LintOptions& options);

// What --fix writes for an unstamped file: the settled fixes, or only the line ends when
// those are refused (with the reason); nothing when no fix changes a byte.
struct ChosenFix {
    SettledFix settled;
    std::optional<std::string> refusal;  // why the settled fixes were refused
};
std::optional<ChosenFix> choose_fix(std::string_view file_bytes, const LintResult& before,
                                    const LintOptions& options);

// "line ends changed to CR LF"
std::string_view fix_kind_text(FixKind kind);

// "line ends changed to CR LF: 30 lines"
std::string fix_report_line(const FixCount& count);

// What --fix says of a file named `name`, one line each, wherever the file came from: that its
// stamp keeps it as it is, or one kind of fix made ("README.PDR: fixed: line ends changed to
// CR LF: 30 lines").
std::string stamped_not_fixed_note(std::string_view name);
std::string fixed_note(std::string_view name, const FixCount& count);

}  // namespace pdrchk::lint
