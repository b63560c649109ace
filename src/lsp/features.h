// The words an editor shows beside the text: a finding's explanation, a field's rule, the
// findings that the safe fixes mend, and what completes a title line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checks/findings.h"
#include "lsp/analysis.h"

namespace pdrchk::lsp {

// The protocol's kinds of symbol and completion item used here.
inline constexpr int kFieldSymbolKind = 8;
inline constexpr int kFieldCompletionKind = 5;
inline constexpr int kValueCompletionKind = 12;

// What pdrlint --explain prints of a code, as Markdown.
std::string explanation_markdown(FindingCode code);

// A field's rule: its place in the order, its limits as the field table holds them, and the
// messages of the findings its check can report.
std::string field_markdown(std::int16_t field);

// The shown findings that the fix-all leaves no trace of (the same code on the same line).
std::vector<LintFinding> mended_findings(const Analysis& analysis, const DocumentPlace& place);

struct CompletionItem {
    std::string label;
    std::string detail;
    std::string new_text;  // replaces the line up to the cursor
    std::string sort_text;
    int kind = kFieldCompletionKind;
};

// At line `line` (from 1), where `typed` stands before the cursor and `previous` is the line
// above: the titles the walk expects there when only the margin (perhaps with the start of a
// title) is typed after an empty line, or the software types after that field's title.
std::vector<CompletionItem> completions_at(const Analysis& analysis, int line,
                                           std::string_view typed, std::string_view previous);

// How many titles are offered: the expected one and the next few in order.
inline constexpr int kOfferedTitles = 4;

}  // namespace pdrchk::lsp
