// One document's bytes linted as pdrlint lints a file, and what an editor asks of them: the
// findings shown, the verdict, the fields where the walk found them, and the edits that
// turn the text into what pdrlint --fix writes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/field_table.h"
#include "checks/findings.h"
#include "lint/lint_description.h"
#include "lsp/documents.h"
#include "lsp/positions.h"

namespace pdrchk::lsp {

// What an open file's place says of it: its name, the files beside it for the file list's
// cross-check, and the codes that the configuration file hides.
struct DocumentPlace {
    std::string shown_name = "README.PDR";
    std::optional<std::vector<std::string>> neighbours = {};
    std::string own_name = {};
    std::vector<FindingCode> hidden = {};
    std::string trouble = {};  // a configuration that could not be read, for the log
};

struct Analysis {
    std::string bytes;  // what was linted
    lint::LintResult result;
    std::vector<LintFinding> shown;  // the findings the configuration leaves
    FileVerdict shown_verdict;       // counting those
    int ignored_errors = 0;
    // The line of each field's title as the walk found it; 0 where it did not.
    std::array<std::int32_t, kFieldCount + 1> title_lines{};
    std::int32_t walk_end = 0;
    bool with_fields = false;  // whether the two above were found
};

// The fields' lines are found only `with_fields`: the diagnostics need no second walk.
Analysis analyse(std::string bytes, const DocumentPlace& place, bool with_fields = true);

// What pdrlint --fix would write over the analysed bytes; nothing when it writes nothing.
std::optional<std::string> fixed_bytes(const Analysis& analysis, const DocumentPlace& place);

struct TextEdit {
    Range range;
    std::string new_text;
    bool operator==(const TextEdit&) const = default;
};

// Edits of `before`, none overlapping, in order, that make it `after`: one per changed line
// (from its first changed character to its last, or to the next line where its line end
// changes), so a quick fix touches only what it mends.
std::vector<TextEdit> edits_between(std::string_view before, std::string_view after,
                                    PositionEncoding encoding);

// `text` with the edits made, each range in `encoding`: what an editor does with them.
std::string applied(std::string_view text, const std::vector<TextEdit>& edits,
                    PositionEncoding encoding);

// The range of a finding in the text: its line (the last line when it lies beyond), from its
// column to its end column, or the line's bytes where they are unknown.
Range range_of(const LintFinding& finding, std::string_view text, const LineIndex& index,
               PositionEncoding encoding);

// The field whose title stands on `line` (from 0) by the walk, or that a line of its text
// begins with; 0 for none.
std::int16_t field_titled_at(const Analysis& analysis, std::string_view line_bytes, int line);

// The lines (from 1) of field `field`: from its title to the line before the next found
// field's title, or to the walk's end; nothing when the walk did not find it.
struct FieldLines {
    int first = 0;
    int last = 0;
};
std::optional<FieldLines> field_lines(const Analysis& analysis, std::int16_t field);

// The fields a title at `line` (from 1) may be: the one after the last found before it,
// then the next `count` in order.
std::vector<std::int16_t> expected_fields(const Analysis& analysis, int line, int count);

}  // namespace pdrchk::lsp
