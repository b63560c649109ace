/*
 * Repairs the bytes of a description and decides which repairs may stand. A fixing pass cuts the
 * text before the first Ctrl-Z into lines, runs each through a fixed sequence of small repairs,
 * joins them again with CR LF and counts the changed lines by kind in a tally passed along by
 * reference. Some repairs are made only where an edit from a lint finding asks for them, so passes
 * alternate with linting, each using the edits found in the bytes it is about to change. At the
 * end the result is weighed against a conversion of the line ends alone, and gives way to it when
 * it leaves more errors.
 */
#include "lint/fixes.h"

#include <algorithm>
#include <array>

#include "checks/field_table.h"
#include "format/utf8.h"

namespace pdrchk::lint {
namespace {

// Both the fixer and ascii_swap_at search this table, so what the linter's note promises is what
// the fix does. No entry is a prefix of another, so the order of the rows does not affect which
// one matches.
constexpr AsciiSwap kPunctuation[] = {
    {"\xE2\x80\x98", "'"},     // left single quotation mark
    {"\xE2\x80\x99", "'"},     // right single quotation mark
    {"\xE2\x80\x9C", "\""},    // left double quotation mark
    {"\xE2\x80\x9D", "\""},    // right double quotation mark
    {"\xE2\x80\x93", "-"},     // en dash
    {"\xE2\x80\x94", "-"},     // em dash
    {"\xE2\x80\xA6", "..."},   // horizontal ellipsis
    {"\xC2\xA0", " "},         // no-break space
    {"\xC2\xA9", "(C)"},       // copyright sign
    {"\xC2\xAE", "(R)"},       // registered sign
    {"\xE2\x84\xA2", "(TM)"},  // trade mark sign
};

// Relies on list_tabs being the last enumerator. A kind added after it would index past the end of
// the tally's array unless this line changes too.
constexpr std::size_t kFixKinds = static_cast<std::size_t>(FixKind::list_tabs) + 1;

// Rounds of fixing and linting again at most: the second finds what the line ends hid, and a
// third never has found more.
constexpr int kMaxFixRounds = 4;

// Counts changed lines by kind, using the enumerator's value as the array index. Walking the array
// by index puts the report in enum order whatever order the fixes ran in, and kinds with a zero
// count are left out, which is what lets an empty list mean that nothing changed.
class FixTally {
  public:
    void count(FixKind kind, int lines = 1) { lines_[static_cast<std::size_t>(kind)] += lines; }
    std::vector<FixCount> applied() const {
        std::vector<FixCount> counts;
        for (std::size_t kind = 0; kind < kFixKinds; ++kind) {
            if (lines_[kind] > 0) {
                counts.push_back({static_cast<FixKind>(kind), lines_[kind]});
            }
        }
        return counts;
    }

  private:
    std::array<int, kFixKinds> lines_{};
};

// The value none means that the text stopped without a line end, which can happen only on the last
// line.
enum class LineEnd { none, cr_lf, cr, lf };

struct SplitLine {
    std::string_view content;
    LineEnd end = LineEnd::none;
};

// The next line of `text` from `at`, split at CR LF, CR or a lone LF; `at` moves past it.
SplitLine next_line(std::string_view text, std::size_t& at) {
    // The search gives npos when no line end is left, and the minimum turns that into the end of
    // the text.
    const std::size_t stop = std::min(text.find_first_of("\r\n", at), text.size());
    SplitLine line{text.substr(at, stop - at), LineEnd::none};
    at = stop;
    if (at == text.size()) {
        return line;
    }
    // CR LF has to be tried before a lone CR. Otherwise "a\r\nb" would give "a", an empty line and
    // "b", and every later line number would shift.
    if (text[at] == kLf) {
        line.end = LineEnd::lf;
        at += 1;
    } else if (text.substr(at).starts_with(kLineEnd)) {
        line.end = LineEnd::cr_lf;
        at += kLineEnd.size();
    } else {
        line.end = LineEnd::cr;
        at += 1;
    }
    return line;
}

bool replace_punctuation(std::string& line) {
    std::string fixed;
    bool changed = false;
    for (std::size_t at = 0; at < line.size();) {
        const std::string_view rest = std::string_view(line).substr(at);
        const auto found =
            std::find_if(std::begin(kPunctuation), std::end(kPunctuation),
                         [&](const AsciiSwap& r) { return rest.starts_with(r.from); });
        if (found == std::end(kPunctuation)) {
            fixed += line[at];
            ++at;
            continue;
        }
        fixed += found->to;
        at += found->from.size();
        changed = true;
    }
    if (changed) {
        line = std::move(fixed);
    }
    return changed;
}

// A margin of tabs and spaces becomes the margin itself: tabs expanded to any column would
// still leave a margin the layout does not have.
bool margin_tabs_to_margin(std::string& line) {
    // On a line of blanks alone the search gives npos, so the whole line is the margin: a single
    // tab there becomes the margin's spaces.
    const std::size_t margin_end = std::min(line.find_first_not_of(" \t"), line.size());
    const std::string_view margin = std::string_view(line).substr(0, margin_end);
    if (margin.find('\t') == std::string_view::npos) {
        return false;
    }
    line.replace(0, margin_end, kMargin);
    return true;
}

// The edits that replace a run of blanks holding a tab inside the line (between a listed
// file's name and its description) with spaces; any other edit of the line is left alone.
bool replace_inner_tabs(std::string& line, std::uint64_t line_offset, const FixRequest& request) {
    bool changed = false;
    // From the line's end backwards, so that earlier offsets stay where they were.
    for (auto edit = request.edits.rbegin(); edit != request.edits.rend(); ++edit) {
        // The offsets are unsigned, so an edit that lies before this line must be skipped before
        // the subtraction below, which would wrap. An edit of length zero is a filling for an
        // empty line and has nothing to replace.
        if (edit->offset < line_offset || edit->length == 0) {
            continue;
        }
        const auto at = static_cast<std::size_t>(edit->offset - line_offset);
        // Position zero belongs to the margin or to an emptying of the whole line, which other
        // steps handle. The upper bound drops the edits of later lines. For a line at offset 100,
        // an edit at 112 of length 1 gives position 12 and needs a line of at least 13 bytes.
        if (at == 0 || at + edit->length > line.size()) {
            continue;
        }
        const std::string_view range = std::string_view(line).substr(at, edit->length);
        // The bytes themselves are tested again, so an edit made for other text cannot overwrite
        // anything but blanks.
        const bool blanks_with_tab = range.find_first_not_of(" \t") == std::string_view::npos &&
                                     range.find('\t') != std::string_view::npos;
        const bool spaces_only = !edit->replacement.empty() &&
                                 edit->replacement.find_first_not_of(' ') == std::string::npos;
        if (blanks_with_tab && spaces_only) {
            line.replace(at, edit->length, edit->replacement);
            changed = true;
        }
    }
    return changed;
}

// Only on a line with something visible: a line of blanks alone may be a block's line, where
// emptying it would close the field.
bool remove_trailing_blanks(std::string& line) {
    // For "abc \t" the last visible byte is at 2, so everything from 3 on is erased.
    const std::size_t last_visible = line.find_last_not_of(" \t");
    if (last_visible == std::string::npos || last_visible + 1 == line.size()) {
        return false;
    }
    line.erase(last_visible + 1);
    return true;
}

// Repeated marks are all removed but count as one changed line. The view returned still points
// into the caller's bytes, and fix_description depends on that when it works out offsets.
std::string_view without_byte_order_marks(std::string_view text, FixTally& tally) {
    bool removed = false;
    while (text.starts_with(kUtf8ByteOrderMark)) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
        removed = true;
    }
    if (removed) {
        tally.count(FixKind::byte_order_mark);
    }
    return text;
}

// What a finding asks the line at `offset`, of `length` bytes, to become: emptied, or, empty,
// given the margin's spaces; nothing when no finding asks.
const ByteEdit* asked_edit(const FixRequest& request, std::uint64_t offset, std::size_t length) {
    // Both offset and length must match, so an edit covering only part of the line is not taken.
    // The pointer returned points into the request's own edits.
    const auto found =
        std::find_if(request.edits.begin(), request.edits.end(), [&](const ByteEdit& edit) {
            return edit.offset == offset && edit.length == length &&
                   (edit.replacement.empty() || (length == 0 && edit.replacement == kMargin));
        });
    return found == request.edits.end() ? nullptr : &*found;
}

std::string fixed_line(std::string_view content, std::uint64_t offset, const FixRequest& request,
                       FixTally& tally) {
    // Looked up with the length of the untouched content, since the steps below may change the
    // line's length.
    const ByteEdit* asked = asked_edit(request, offset, content.size());
    std::string line(content);
    // Runs before the other changes because the edits give positions in the original bytes, which
    // a punctuation swap earlier in the line would shift.
    if (replace_inner_tabs(line, offset, request)) {
        tally.count(FixKind::list_tabs);
    }
    if (asked != nullptr && line.empty() && asked->replacement == kMargin) {
        tally.count(FixKind::paragraph_breaks);
        return std::string(kMargin);
    }
    // Comes before the steps that look for blanks, so that a no-break space already counts as a
    // space there. "abc" followed by one becomes "abc " here and "abc" below, and is counted under
    // both kinds.
    if (replace_punctuation(line)) {
        tally.count(FixKind::punctuation);
    }
    // Returns before the margin step, so a line of blanks with a tab is not also counted as a
    // margin fix.
    if (asked != nullptr && asked->replacement.empty() && holds_only_blanks(line)) {
        tally.count(FixKind::blank_empty_lines);
        return {};
    }
    if (margin_tabs_to_margin(line)) {
        tally.count(FixKind::margin_tabs);
    }
    if (remove_trailing_blanks(line)) {
        tally.count(FixKind::trailing_blanks);
    }
    return line;
}

}  // namespace

FixResult fix_description(std::string_view file_bytes, const FixRequest& request) {
    const std::string_view whole_text = text_before_ctrl_z(file_bytes);
    const std::string_view tail = file_bytes.substr(whole_text.size());
    FixTally tally;
    const std::string_view text = without_byte_order_marks(whole_text, tally);

    FixResult result;
    // Half as much again is only an estimate to save reallocations; the string still grows if more
    // is needed.
    result.bytes.reserve(file_bytes.size() + file_bytes.size() / 2);
    for (std::size_t at = 0; at < text.size();) {
        const SplitLine line = next_line(text, at);
        // The distance from the start of the file, not of the trimmed text, because the edits use
        // the file's offsets. After one removed byte order mark of three bytes, the first line is
        // at offset 3.
        const auto offset = static_cast<std::uint64_t>(line.content.data() - file_bytes.data());
        result.bytes += fixed_line(line.content, offset, request, tally);
        // A last line without a line end is not given one.
        if (line.end == LineEnd::none) {
            break;
        }
        if (line.end != LineEnd::cr_lf) {
            tally.count(FixKind::line_ends);
        }
        result.bytes += kLineEnd;
    }
    result.bytes += tail;
    result.applied = tally.applied();
    return result;
}

// `at` must not exceed the text's size, or substr throws. The views returned refer to the table's
// literals, not to `text`, so they stay valid after the text is gone.
std::optional<AsciiSwap> ascii_swap_at(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at);
    const auto found = std::find_if(std::begin(kPunctuation), std::end(kPunctuation),
                                    [&](const AsciiSwap& r) { return rest.starts_with(r.from); });
    if (found == std::end(kPunctuation)) {
        return std::nullopt;
    }
    return *found;
}

std::string with_crlf_line_ends(std::string_view file_bytes) {
    const std::string_view text = text_before_ctrl_z(file_bytes);
    std::string converted;
    converted.reserve(file_bytes.size() + file_bytes.size() / 2);
    for (std::size_t at = 0; at < text.size();) {
        const SplitLine line = next_line(text, at);
        converted += line.content;
        if (line.end != LineEnd::none) {
            converted += kLineEnd;
        }
    }
    // Appends the Ctrl-Z and all that follows it unchanged.
    converted += file_bytes.substr(text.size());
    return converted;
}

int count_converted_line_ends(std::string_view file_bytes) {
    const std::string_view text = text_before_ctrl_z(file_bytes);
    int count = 0;
    for (std::size_t at = 0; at < text.size();) {
        // The call also moves `at` forward, and it is the only thing that does. For "a\nb\rc\r\nd"
        // the count is 2: the CR LF and the missing last line end add nothing.
        const LineEnd end = next_line(text, at).end;
        count += end == LineEnd::lf || end == LineEnd::cr ? 1 : 0;
    }
    return count;
}

// Keeps the order of the findings. replace_inner_tabs walks the list backwards and so needs the
// edits within one line to stand in ascending order.
FixRequest fixes_of(std::span<const LintFinding> findings) {
    FixRequest request;
    for (const LintFinding& finding : findings) {
        request.edits.insert(request.edits.end(), finding.fixes.begin(), finding.fixes.end());
    }
    return request;
}

SettledFix fix_until_settled(std::string_view file_bytes, const LintResult& before,
                             const LintOptions& options) {
    // Starts from the unchanged bytes with nothing applied, so `before` must be the lint of
    // exactly these bytes: its edits drive the first round.
    SettledFix settled{{std::string(file_bytes), {}}, before};
    FixTally tally;
    for (int round = 0; round < kMaxFixRounds; ++round) {
        FixResult step = fix_description(settled.fix.bytes, fixes_of(settled.after.findings));
        // Stopping before the bytes are replaced keeps `after` the lint of the bytes held. The
        // same holds when the rounds run out, since each one ends by linting its own result.
        if (!step.changed()) {
            break;
        }
        // Adds up over the rounds, so a line changed by the same kind of fix in two rounds counts
        // twice.
        for (const FixCount& count : step.applied) {
            tally.count(count.kind, count.lines);
        }
        settled.fix.bytes = std::move(step.bytes);
        settled.after =
            lint_description(load_lines_leniently(settled.fix.bytes, max_file_lines()), options);
    }
    settled.fix.applied = tally.applied();
    return settled;
}

SettledFix line_ends_only(std::string_view original, const LintOptions& options) {
    FixResult converted{with_crlf_line_ends(original), {}};
    // Without this test, a file already in CR LF would get an entry of zero lines, and changed()
    // would report a change.
    if (converted.bytes != original) {
        converted.applied.push_back({FixKind::line_ends, count_converted_line_ends(original)});
    }
    LintResult after =
        lint_description(load_lines_leniently(converted.bytes, max_file_lines()), options);
    return {std::move(converted), std::move(after)};
}

std::optional<std::string> refusal_of(std::string_view original, const SettledFix& settled,
                                      const LintOptions& options) {
    // Compared with the converted text rather than the original's own lint, because splitting at
    // lone line ends can uncover errors that the other fixes did not cause.
    const SettledFix baseline = line_ends_only(original, options);
    // Only the totals decide: with 2 errors in the baseline, 2 after the fixes are accepted even
    // if they are different ones, and 3 are refused.
    if (settled.after.verdict.errors <= baseline.after.verdict.errors) {
        return std::nullopt;
    }
    std::string fixes;
    for (const FixCount& count : settled.fix.applied) {
        if (count.kind != FixKind::line_ends) {
            fixes += (fixes.empty() ? "" : "; ") + std::string(fix_kind_text(count.kind));
        }
    }
    // Stays as it is when every remaining error has a match by code and line in the baseline, as
    // when one line now has the same error twice.
    std::string fault = "more errors";
    for (const LintFinding& finding : settled.after.findings) {
        // Line numbers can be compared because the fixes neither add nor remove lines.
        const bool is_new = std::none_of(
            baseline.after.findings.begin(), baseline.after.findings.end(),
            [&](const LintFinding& f) { return f.code == finding.code && f.line == finding.line; });
        if (finding.severity == Severity::error && is_new) {
            fault = std::string(code_id(finding.code)) + " at line " +
                    std::to_string(finding.line) + " (" + finding.message + ")";
            break;
        }
    }
    return "not fixed: " + fixes + ": it would cause " + fault +
           "; only the line ends are converted";
}

std::string_view fix_kind_text(FixKind kind) {
    switch (kind) {
        case FixKind::byte_order_mark:
            return "UTF-8 byte order mark removed";
        case FixKind::line_ends:
            return "line ends changed to CR LF";
        case FixKind::punctuation:
            return "UTF-8 quotes, dashes, ellipses, non-breaking spaces and (C) (R) (TM) signs "
                   "changed to ASCII";
        case FixKind::margin_tabs:
            return "margins of tabs and spaces made the five-space margin";
        case FixKind::trailing_blanks:
            return "trailing spaces and tabs removed";
        case FixKind::blank_empty_lines:
            return "spaces removed from empty lines";
        case FixKind::paragraph_breaks:
            return "paragraph breaks inside a field made lines of five spaces";
        case FixKind::list_tabs:
            return "tabs between a listed file's name and its description made two spaces";
    }
    // Reached only for a value that is no enumerator; every named kind returns above.
    return {};
}

std::string fix_report_line(const FixCount& count) {
    std::string line(fix_kind_text(count.kind));
    line += ": " + std::to_string(count.lines) + (count.lines == 1 ? " line" : " lines");
    return line;
}

std::string stamped_not_fixed_note(std::string_view name) {
    return std::string(name) + ": carries a stamp, so it is not changed";
}

std::string fixed_note(std::string_view name, const FixCount& count) {
    return std::string(name) + ": fixed: " + fix_report_line(count);
}

// Returns nothing only when the settled fixes changed nothing. After a refusal a value is returned
// even if the line ends were already CR LF, and then its fix reports no change and holds the
// original bytes, so a caller has to look at both the refusal and changed().
std::optional<ChosenFix> choose_fix(std::string_view file_bytes, const LintResult& before,
                                    const LintOptions& options) {
    ChosenFix chosen{fix_until_settled(file_bytes, before, options), std::nullopt};
    if (!chosen.settled.fix.changed()) {
        return std::nullopt;
    }
    // Has to run before the settled fixes are replaced, since the reason names them and the error
    // they led to.
    chosen.refusal = refusal_of(file_bytes, chosen.settled, options);
    if (chosen.refusal) {
        chosen.settled = line_ends_only(file_bytes, options);
    }
    return chosen;
}

}  // namespace pdrchk::lint
