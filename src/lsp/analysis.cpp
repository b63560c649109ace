/*
 * Turns a document's bytes into findings and field positions for an editor, and fixed bytes into
 * small text edits. analyse comes first: its result holds the bytes, the findings and, when asked
 * for, the title lines that the field lookups read. For a fix, fixed_bytes gives the whole new
 * text and edits_between reduces it to edits whose positions all refer to the old text. Findings
 * and title lines count from 1, the protocol's lines from 0, so the two are shifted by one
 * wherever they meet.
 */
#include "lsp/analysis.h"

#include <algorithm>
#include <span>

#include "format/output.h"
#include "layout/line_store.h"
#include "layout/text.h"
#include "lint/lint_file.h"
#include "verdict/recovering_walk.h"

namespace pdrchk::lsp {
namespace {

bool is_hidden(const DocumentPlace& place, FindingCode code) {
    return std::find(place.hidden.begin(), place.hidden.end(), code) != place.hidden.end();
}

// Starts from the full verdict and takes off each hidden finding, so the counts match what is
// shown. With 3 errors, one of them hidden, the shown verdict has 2 and ignored_errors is 1.
// analysis.result keeps all findings.
void select_shown(Analysis& analysis, const DocumentPlace& place) {
    FileVerdict& verdict = analysis.shown_verdict;
    verdict = analysis.result.verdict;
    for (const LintFinding& finding : analysis.result.findings) {
        if (!is_hidden(place, finding.code)) {
            analysis.shown.push_back(finding);
            continue;
        }
        if (finding.severity == Severity::error) {
            --verdict.errors;
            ++analysis.ignored_errors;
        } else {
            --verdict.warnings;
        }
    }
}

lint::LintOptions options_of(const DocumentPlace& place) {
    return {place.shown_name, place.neighbours, place.own_name};
}

// The bytes of a line with its line end, split as the protocol splits them.
struct LineSpan {
    // Both views point into the split text and lie next to each other. The text must outlive them,
    // and offset_in relies on this to get back to byte offsets.
    std::string_view content;
    std::string_view line_end;
};

// The line end is whatever lies between a line's content and the next line's start, so its exact
// bytes are kept. In "ab\r\ncd" the first content ends at 2 and the next line starts at 4, which
// leaves "\r\n". The last line takes what remains of the text.
std::vector<LineSpan> split_lines(std::string_view text, const LineIndex& index) {
    std::vector<LineSpan> lines;
    lines.reserve(static_cast<std::size_t>(index.line_count()));
    for (int line = 0; line < index.line_count(); ++line) {
        const std::string_view content = index.line(text, line);
        const std::size_t end = index.line_start(line) + content.size();
        const std::size_t next =
            line + 1 < index.line_count() ? index.line_start(line + 1) : text.size();
        lines.push_back({content, text.substr(end, next - end)});
    }
    return lines;
}

// `part` must be a view into `text`; for other memory the pointer difference means nothing.
std::size_t offset_in(std::string_view text, std::string_view part) {
    return static_cast<std::size_t>(part.data() - text.data());
}

// How many leading bytes two lines share, backed off to a character's start.
std::size_t shared_prefix(std::string_view a, std::string_view b) {
    // Moves on by whole characters, so two characters that share only their first byte, such as C3
    // A9 and C3 A8, give a prefix of 0. Where `b` ends first, its substr comes out shorter and the
    // comparison stops the loop, so `at` does not pass its end.
    std::size_t at = 0;
    while (at < a.size()) {
        const std::size_t length = character_length_at(a, at);
        if (a.substr(at, length) != b.substr(at, length)) {
            break;
        }
        at += length;
    }
    return at;
}

// How many trailing bytes two lines share after `prefix`, backed off to a character's start.
std::size_t shared_suffix(std::string_view a, std::string_view b, std::size_t prefix) {
    // The prefix is taken off both lengths so that no byte counts as both prefix and suffix. From
    // "aa" to "aaa" the prefix is 2 and the suffix has 2 - 2 = 0 bytes left, so one "a" is
    // inserted.
    std::size_t length = 0;
    while (length < a.size() - prefix && length < b.size() - prefix &&
           a[a.size() - 1 - length] == b[b.size() - 1 - length]) {
        ++length;
    }
    // Back off to a character's first byte in `a` (both are valid UTF-8 where it matters).
    while (length > 0 && (static_cast<unsigned char>(a[a.size() - length]) & 0xC0) == 0x80) {
        --length;
    }
    return length;
}

// `from` and `to` are byte offsets into the old text, `to` being the first byte not replaced.
TextEdit edit_of(std::string_view text, const LineIndex& index, std::size_t from, std::size_t to,
                 std::string new_text, PositionEncoding encoding) {
    return {{index.position_of(text, from, encoding), index.position_of(text, to, encoding)},
            std::move(new_text)};
}

void add_line_edit(std::vector<TextEdit>& edits, std::string_view before, const LineIndex& index,
                   const LineSpan& old_line, const LineSpan& new_line, PositionEncoding encoding) {
    const std::size_t prefix = shared_prefix(old_line.content, new_line.content);
    const std::size_t from = offset_in(before, old_line.content) + prefix;
    // With differing line ends the shared tail of the contents no longer ends the line, so
    // everything from the prefix through the line end is replaced. "ab\n" to "ab\r\n" replaces
    // just "\n".
    if (old_line.line_end != new_line.line_end) {
        const std::size_t to = offset_in(before, old_line.content) + old_line.content.size() +
                               old_line.line_end.size();
        std::string text(new_line.content.substr(prefix));
        text += new_line.line_end;
        edits.push_back(edit_of(before, index, from, to, std::move(text), encoding));
        return;
    }
    // Only the differing middle is replaced. From "colour x" to "color x" the prefix is 4 and the
    // suffix 3, so bytes 4 to 5, the "u", give way to nothing.
    const std::size_t suffix = shared_suffix(old_line.content, new_line.content, prefix);
    const std::size_t to = offset_in(before, old_line.content) + old_line.content.size() - suffix;
    edits.push_back(edit_of(
        before, index, from, to,
        std::string(new_line.content.substr(prefix, new_line.content.size() - prefix - suffix)),
        encoding));
}

std::string joined(std::span<const LineSpan> lines) {
    std::string text;
    for (const LineSpan& line : lines) {
        text += line.content;
        text += line.line_end;
    }
    return text;
}

}  // namespace

Analysis analyse(std::string bytes, const DocumentPlace& place, bool with_fields) {
    Analysis analysis;
    analysis.bytes = std::move(bytes);
    // Loaded from the stored copy, since `bytes` has been moved from by now.
    const LenientText text = load_lines_leniently(analysis.bytes, max_file_lines());
    analysis.result = lint::lint_description(text, options_of(place));
    select_shown(analysis, place);
    if (!with_fields) {
        return analysis;
    }
    analysis.with_fields = true;
    // The walk reads the converted text where the loader made one.
    const LenientText& read = text.converted ? *text.converted : text;
    const lint::RecoveredWalk walk = lint::walk_recovering(lines_of(read));
    analysis.title_lines = walk.title_lines;
    analysis.walk_end = walk.walk_end;
    return analysis;
}

// Gives nothing for a stamped or oversized document, or when no fix changes it. The fixer gets the
// full result, not the shown findings, so hiding a code does not by itself keep its finding from
// the fixer. A refusal's text is not passed on.
std::optional<std::string> fixed_bytes(const Analysis& analysis, const DocumentPlace& place) {
    if (analysis.result.stamped || analysis.bytes.size() > lint::kMaxFixedFileBytes) {
        return std::nullopt;
    }
    std::optional<lint::ChosenFix> chosen =
        lint::choose_fix(analysis.bytes, analysis.result, options_of(place));
    if (!chosen || !chosen->settled.fix.changed()) {
        return std::nullopt;
    }
    return std::move(chosen->settled.fix.bytes);
}

std::vector<TextEdit> edits_between(std::string_view before, std::string_view after,
                                    PositionEncoding encoding) {
    std::vector<TextEdit> edits;
    if (before == after) {
        return edits;
    }
    const LineIndex index(before);
    const std::vector<LineSpan> old_lines = split_lines(before, index);
    const std::vector<LineSpan> new_lines = split_lines(after, LineIndex(after));
    // With equal counts, lines are paired by number and each changed one gets its own edit. The
    // edits therefore come in ascending order and do not overlap, as applied needs them.
    if (old_lines.size() == new_lines.size()) {
        for (std::size_t line = 0; line < old_lines.size(); ++line) {
            if (old_lines[line].content != new_lines[line].content ||
                old_lines[line].line_end != new_lines[line].line_end) {
                add_line_edit(edits, before, index, old_lines[line], new_lines[line], encoding);
            }
        }
        return edits;
    }
    // The lines differ in number: the lines between the shared first and last ones, whole.
    std::size_t first = 0;
    while (first < old_lines.size() && first < new_lines.size() &&
           old_lines[first].content == new_lines[first].content &&
           old_lines[first].line_end == new_lines[first].line_end) {
        ++first;
    }
    std::size_t last = 0;
    // Lines already counted in `first` are left out, so the two runs cannot overlap when lines
    // repeat. From lines a, b, c to a, x, y, c both runs are 1 long, and b is replaced by x and y.
    while (last < old_lines.size() - first && last < new_lines.size() - first &&
           old_lines[old_lines.size() - 1 - last].content ==
               new_lines[new_lines.size() - 1 - last].content &&
           old_lines[old_lines.size() - 1 - last].line_end ==
               new_lines[new_lines.size() - 1 - last].line_end) {
        ++last;
    }
    const std::span<const LineSpan> old_middle(old_lines.begin() + static_cast<long>(first),
                                               old_lines.end() - static_cast<long>(last));
    const std::span<const LineSpan> new_middle(new_lines.begin() + static_cast<long>(first),
                                               new_lines.end() - static_cast<long>(last));
    // The range covers the old middle lines with their line ends. When there are none, `to` equals
    // `from` and the edit is a pure insertion.
    const std::size_t from = index.line_start(static_cast<int>(first));
    const std::size_t to = from + joined(old_middle).size();
    edits.push_back(edit_of(before, index, from, to, joined(new_middle), encoding));
    return edits;
}

// Copies the text between edits and puts in each new text. The edits must be ordered by start,
// with positions in the original text, because `done` only moves forward.
std::string applied(std::string_view text, const std::vector<TextEdit>& edits,
                    PositionEncoding encoding) {
    const LineIndex index(text);
    std::string result;
    std::size_t done = 0;
    for (const TextEdit& edit : edits) {
        const std::size_t from = index.offset_of(text, edit.range.start, encoding);
        const std::size_t to = index.offset_of(text, edit.range.end, encoding);
        // If an edit starts before `done`, the length comes to 0 instead of wrapping around: with
        // `from` 3 and `done` 5 it is 3 - 3.
        result.append(text.substr(done, from - std::min(from, done)));
        result += edit.new_text;
        done = std::max(done, to);
    }
    result.append(text.substr(std::min(done, text.size())));
    return result;
}

Range range_of(const LintFinding& finding, std::string_view text, const LineIndex& index,
               PositionEncoding encoding) {
    const int line = std::clamp(finding.line - 1, 0, index.line_count() - 1);
    const std::string_view bytes = index.line(text, line);
    if (finding.column <= 0 || finding.line - 1 != line) {
        return {{line, 0}, {line, units_before(bytes, bytes.size(), encoding)}};
    }
    // Columns count bytes from 1. Column 3 with end column 6 covers bytes 2 up to but not
    // including 5. Without a usable end column the range runs to the line's end, or is empty where
    // the column lies past it.
    const auto start = static_cast<std::size_t>(finding.column - 1);
    const std::size_t end = finding.end_column && *finding.end_column > finding.column
                                ? static_cast<std::size_t>(*finding.end_column - 1)
                                : std::max(bytes.size(), start);
    return {{line, units_before(bytes, start, encoding)},
            {line, units_before(bytes, end, encoding, true)}};
}

// The walk's title lines are asked first; the line's own text serves only for a title the walk did
// not place there. `line` counts from 0, so an unfound field's 0 cannot match line + 1. A return
// of 0 means no field.
std::int16_t field_titled_at(const Analysis& analysis, std::string_view line_bytes, int line) {
    for (std::int16_t field = 1; field <= kFieldCount; ++field) {
        if (analysis.title_lines[static_cast<std::size_t>(field)] == line + 1) {
            return field;
        }
    }
    // A shorter line has nothing to compare, and substr would throw for a start past its end.
    if (line_bytes.size() <= kTitleColonIndex) {
        return 0;
    }
    const std::string_view after_margin = line_bytes.substr(kTitleColonIndex);
    for (std::int16_t field = 1; field <= kFieldCount; ++field) {
        if (after_margin.starts_with(title(field))) {
            return field;
        }
    }
    return 0;
}

std::optional<FieldLines> field_lines(const Analysis& analysis, std::int16_t field) {
    const std::int32_t first = analysis.title_lines[static_cast<std::size_t>(field)];
    if (first == 0) {
        return std::nullopt;
    }
    std::int32_t last = std::max(analysis.walk_end, first);
    for (auto next = static_cast<std::size_t>(field) + 1; next <= kFieldCount; ++next) {
        if (analysis.title_lines[next] > first) {
            last = analysis.title_lines[next] - 1;
            break;
        }
    }
    // The empty line that closes the field belongs to it only up to the next title.
    return FieldLines{first, std::max(first, last)};
}

// Goes on from the highest-numbered field titled above `line`; a title on `line` itself does not
// count. With fields 1, 2 and 4 above, the list starts at 5, so the skipped field 3 is not
// offered. It ends at `count` fields or at the last field, and may be empty.
std::vector<std::int16_t> expected_fields(const Analysis& analysis, int line, int count) {
    std::int16_t after = 0;
    for (std::int16_t field = 1; field <= kFieldCount; ++field) {
        const std::int32_t found = analysis.title_lines[static_cast<std::size_t>(field)];
        if (found != 0 && found < line) {
            after = field;
        }
    }
    std::vector<std::int16_t> fields;
    for (auto field = static_cast<std::int16_t>(after + 1);
         field <= kFieldCount && static_cast<int>(fields.size()) < count; ++field) {
        fields.push_back(field);
    }
    return fields;
}

}  // namespace pdrchk::lsp
