#include "lint/lint_description.h"

#include <algorithm>

#include "checks/advice_checks.h"
#include "checks/field_table.h"
#include "checks/message_table.h"
#include "checks/value_extraction.h"
#include "layout/text.h"
#include "lint/fixes.h"
#include "lint/hints.h"
#include "stamp/reverify.h"
#include "stamp/verification_id.h"
#include "verdict/judgement.h"
#include "verdict/locate.h"
#include "verdict/recovering_walk.h"

namespace pdrchk::lint {
namespace {

using enum FindingCode;

constexpr std::string_view kNumberToken = "{n}";
constexpr std::string_view kTitleToken = "{title}";
constexpr std::string_view kConvertedLinesNote =
    "line numbers are those of the text once its line ends are CR LF (pdrlint --fix converts "
    "them)";

// pdrchk.exe's own verdict on the held text: a line fault, or the judgement of its walk.
struct StrictVerdict {
    std::vector<Finding> failures;  // empty when it passes
    bool stamped = false;
    std::string id;
    // Of a stamp that does not verify: what it holds, what the text now gives, and its line.
    std::string stamped_id = {};
    std::string computed_id = {};
    int stamp_line = 0;
};

// pdrchk.exe's verdict on the text: its first line fault, which is where pdrchk.exe's own
// loading stops, or else the judgement of its walk over the very lines it loads.
StrictVerdict strict_verdict(const LenientText& text, const LineStore& lines) {
    if (!text.faults.empty()) {
        const LineFault& fault = text.faults.front();
        // A text read to its end is never unreadable: the fault is one of its lines.
        return {
            {line_fault_finding(fault).value_or(Finding{line_too_long, fault.line})}, false, {}};
    }
    // One walk serves both verdicts: a normal run's, and V's for a file with a stamp.
    const Judgement normal = judge_lines(lines, false, max_file_lines());
    const std::optional<FoundStamp> stamp = find_stamp(lines);
    const bool stamped = normal.kind == Judgement::Kind::previously_verified || stamp.has_value();
    if (!stamped) {
        return {normal.failures, false, normal.id};
    }
    if (!stamp) {
        return {{{verification_failed, 0}}, true, {}};  // V finds no stamp to compare with
    }
    Judgement verified = judge_walk(lines, normal.walk, stamp->stored_id, max_file_lines());
    StrictVerdict strict{std::move(verified.failures), true, std::move(verified.id)};
    if (!strict.failures.empty()) {
        strict.stamped_id = stamp->stored_id;
        strict.stamp_line = stamp->stamp_line_number;
        if (strict.failures.front().code == verification_failed) {
            // The walk went through: the identifier the text now gives is the one compared.
            strict.computed_id =
                make_verification_id(normal.walk.walk_end, normal.walk.totals.value_total,
                                     normal.walk.totals.line_total);
        }
    }
    return strict;
}

constexpr std::string_view kMeasuredToken = "{m}";
constexpr unsigned char kFirstNonAscii = 0x80;
// Where a finding names no field it knows, its {title} is said in words.
constexpr std::string_view kUnknownTitle = "the field's title";

bool is_field_number(std::int32_t number) {
    return number >= 1 && number <= kFieldCount;
}

// The field a finding's {title} names: the field whose value it is about, else the field its
// number names (a layout finding's expected field); 0 when neither is known.
std::int16_t titled_field(const Finding& finding) {
    if (finding.field != 0) {
        return finding.field;
    }
    return is_field_number(finding.number) ? static_cast<std::int16_t>(finding.number) : 0;
}

// A pattern with its tokens replaced: by the finding's number, measure and field, or, without
// a finding, by the general words of --explain.
std::string filled_pattern(std::string_view pattern, const Finding* finding) {
    std::string text;
    for (std::size_t at = 0; at < pattern.size();) {
        const std::string_view rest = pattern.substr(at);
        if (rest.starts_with(kNumberToken)) {
            text += finding != nullptr ? decimal(finding->number) : std::string("<n>");
            at += kNumberToken.size();
        } else if (rest.starts_with(kMeasuredToken)) {
            text += finding != nullptr ? decimal(finding->measured) : std::string("<m>");
            at += kMeasuredToken.size();
        } else if (rest.starts_with(kTitleToken)) {
            const std::int16_t field = finding != nullptr ? titled_field(*finding) : 0;
            text += field != 0           ? field_spec(field).title
                    : finding != nullptr ? kUnknownTitle
                                         : std::string_view("<title>");
            at += kTitleToken.size();
        } else {
            text += pattern[at++];
        }
    }
    return text;
}

// A finding's message: its summary filled, and the measured value against its limit after it.
std::string filled(const FindingHelp& help, const Finding* finding) {
    std::string text = filled_pattern(help.summary, finding);
    if (finding == nullptr) {
        return text;
    }
    if (finding->measured > 0) {
        text += ": " + filled_pattern(help.measure, finding);
    }
    return text;
}

class Linter {
  public:
    // A text with lone LF line ends is linted as it will read once they are converted; the
    // verdict stays pdrchk.exe's on the bytes as they are.
    Linter(const LenientText& text, const LintOptions& options)
        : original_(text),
          text_(text.converted ? *text.converted : text),
          options_(options),
          lines_(lines_of(text_)) {}

    LintResult run() {
        report_line_faults();
        const StrictVerdict strict = &text_ == &original_
                                         ? strict_verdict(original_, lines_)
                                         : strict_verdict(original_, lines_of(original_));
        // A stamp anywhere counts, even in a file that no longer loads: it is never fixed.
        result_.stamped = strict.stamped || find_stamp(lines_).has_value();
        if (walk_makes_sense()) {
            walk();
        }
        sort_findings();
        note_converted_line_numbers();
        reconcile(strict);
        sort_findings();
        settle_verdict(strict);
        if (options_.keep_values) {
            keep_values();
        }
        return std::move(result_);
    }

  private:
    void sort_findings() {
        std::stable_sort(result_.findings.begin(), result_.findings.end(),
                         [](const LintFinding& a, const LintFinding& b) {
                             return a.line != b.line ? a.line < b.line : a.column < b.column;
                         });
    }

    LintFinding& report(const Finding& finding, std::vector<std::string> notes = {}) {
        const FindingHelp& help = help_of(finding.code);
        LintFinding lint;
        lint.file = options_.shown_name;
        lint.line = finding.line;
        lint.column = finding.column;
        lint.severity = help.severity;
        lint.code = finding.code;
        lint.message = filled(help, &finding);
        lint.notes = std::move(notes);
        result_.findings.push_back(std::move(lint));
        return result_.findings.back();
    }

    std::string_view line_bytes(std::int32_t line) const { return lines_.line_at(line); }

    bool is_converted() const { return &text_ != &original_; }

    // Every line fault that the reading found, with the notes that name its hidden cause.
    void report_line_faults() {
        const LineEndCounts& ends = text_.line_ends;
        const bool all_cr_lf = ends.lf_alone == 0 && ends.cr_alone == 0;
        // Notes on the line ends, only where they are not all CR LF.
        const std::vector<std::string> file_notes =
            all_cr_lf ? std::vector<std::string>{} : hints_for_file(original_.line_ends);
        // The line ends are one finding of their own, with the notes on them.
        if (!all_cr_lf) {
            report_line_ends(file_notes);
        }
        for (const LineFault& fault : text_.faults) {
            const std::optional<Finding> finding = line_fault_finding(fault);
            if (!finding) {
                continue;
            }
            const std::string_view bytes = line_bytes(fault.line);
            const std::size_t length = text_.lines[static_cast<std::size_t>(fault.line - 1)].length;
            switch (fault.kind) {
                case LineFaultKind::line_too_long: {
                    LintFinding& reported = report(
                        *finding,
                        hints_for_line(bytes, {HintTopic::line_too_long, fault.line, length}));
                    reported.end_column = static_cast<int>(length + 1);
                    break;
                }
                case LineFaultKind::bad_margin:
                    report(*finding, hints_for_line(bytes, {HintTopic::bad_margin, fault.line}));
                    break;
                default:
                    report(*finding);
                    break;
            }
        }
        if (text_.more_lines) {
            report({too_many_lines, static_cast<std::int32_t>(kMaxReadLines), 1});
        }
        if (text_.reading_stopped && !text_.more_lines) {
            report({lines_not_read, static_cast<std::int32_t>(text_.lines.size()), 0});
        }
        if (!text_.lines.empty() && !text_.lines.back().has_line_end && !text_.reading_stopped) {
            report({missing_final_line_end, static_cast<std::int32_t>(text_.lines.size()), 0});
        }
        if (text_.data_after_ctrl_z) {
            report({data_after_ctrl_z, static_cast<std::int32_t>(text_.lines.size()), 0});
        }
    }

    // One finding at line 1 for the whole file: the line ends that are not CR LF, how many,
    // and the lines they make once converted.
    void report_line_ends(const std::vector<std::string>& notes) {
        const LineEndCounts& ends = text_.line_ends;
        LintFinding& reported = report({lf_line_end, 1, 0}, notes);
        reported.message +=
            ": " + line_end_tally(ends) + "; " + std::to_string(text_.lines.size()) +
            (text_.lines.size() == 1 ? " line" : " lines") + " once converted to CR LF";
    }

    // The other findings of a converted text count its lines as they will be: the first says so.
    void note_converted_line_numbers() {
        if (!is_converted()) {
            return;
        }
        const auto first_other =
            std::find_if(result_.findings.begin(), result_.findings.end(),
                         [](const LintFinding& f) { return f.code != lf_line_end; });
        if (first_other != result_.findings.end()) {
            first_other->notes.emplace_back(kConvertedLinesNote);
        }
    }

    // A file of a single line (LF line ends, no CR) holds no fields to walk.
    bool walk_makes_sense() const { return text_.lines.size() > 1; }

    void walk() {
        const RecoveredWalk walked = walk_recovering(lines_);
        for (const Finding& finding : walked.findings) {
            std::vector<std::string> notes;
            const std::int32_t blank = blank_line_mended_by_emptying(finding, walked);
            if (blank != 0 && finding.code == empty_line_required) {
                notes = hints_for_line(line_bytes(blank), {HintTopic::line_not_empty, blank});
            }
            LintFinding& reported = report(finding, std::move(notes));
            if (blank != 0) {
                reported.fixes.push_back(emptying(blank));
            }
            if (finding.code == paragraph_break) {
                reported.fixes.push_back(filling_with_margin(finding.line));
            }
        }
        for (const Finding& notice : walked.notices) {
            report(notice);
        }
        check_trailing_lines(walked.walk_end);
        title_lines_ = walked.title_lines;
        warn_about_values(walked.title_lines);
        warn_about_non_ascii();
    }

    // The line of blanks that stands where the walk expects the empty line this finding
    // misses, or 0: emptying it mends the finding.
    std::int32_t blank_line_mended_by_emptying(const Finding& finding,
                                               const RecoveredWalk& walked) const {
        // Only a line that the fix empties: spaces and tabs (a NUL is trimmed, not emptied).
        const auto is_blank_closing = [&](std::int32_t line) {
            return walked.blank_closing_lines.contains(line) && holds_only_blanks(line_bytes(line));
        };
        if (finding.code == empty_line_required && is_blank_closing(finding.line - 1)) {
            return finding.line - 1;
        }
        const auto last = static_cast<std::int32_t>(lines_.line_count());
        const bool ends_inside_a_field =
            finding.code == closing_line_missing || finding.code == field_missing;
        if (ends_inside_a_field && finding.line == last && is_blank_closing(last)) {
            return last;
        }
        return 0;
    }

    // The edit that empties `line`: its bytes, not its line end, removed.
    ByteEdit emptying(std::int32_t line) const {
        const LineFacts& facts = text_.lines[static_cast<std::size_t>(line - 1)];
        return {facts.offset, facts.length, {}};
    }

    // The edit that puts the margin's spaces on the empty `line`.
    ByteEdit filling_with_margin(std::int32_t line) const {
        const LineFacts& facts = text_.lines[static_cast<std::size_t>(line - 1)];
        return {facts.offset, 0, std::string(kMargin)};
    }

    // At most one line may follow the last field's closing empty line, the stamp aside.
    void check_trailing_lines(std::int32_t after_walk) {
        const auto last = static_cast<std::int32_t>(lines_.line_count());
        const std::optional<FoundStamp> stamp = find_stamp(lines_);
        const std::int32_t end = stamp ? stamp->stamp_line_number - 1 : last;
        if (end > after_walk) {
            report({extra_lines_at_end, after_walk + 1, 0});
        }
    }

    using TitleLines = decltype(RecoveredWalk::title_lines);

    void warn_about_values(const TitleLines& titles) {
        if (const std::optional<Finding> finding = check_part_above_total(
                lines_, titles[kPartNumberField], titles[kTotalPartsField])) {
            report(*finding);
        }
        warn_about_file_list(titles[kFileListField]);
    }

    void warn_about_file_list(std::int32_t title) {
        if (title == 0) {
            return;
        }
        const FileListEntries entries = file_list_entries(lines_, title);
        if (entries.header) {
            report(*entries.header);
        }
        for (const std::int32_t line : entries.name_lines) {
            name_tab_after_the_name(line);
        }
        if (!options_.neighbours) {
            return;
        }
        const std::string_view exempt[] = {kDescriptionName, options_.own_name};
        for (const NameFinding& found :
             check_file_list_against_folder(entries, title, *options_.neighbours, exempt)) {
            report(found.finding, {name_note(found)});
        }
    }

    // A tab between a listed name and its description: the note on pdrchk.exe's error at the
    // entry where there is one, else a warning of its own; either carries the fix.
    void name_tab_after_the_name(std::int32_t line) {
        const std::string_view bytes = line_bytes(line);
        const std::size_t name_start = std::min(bytes.find_first_not_of(' '), bytes.size());
        const std::size_t name_end = std::min(bytes.find_first_of(" \t", name_start), bytes.size());
        const std::size_t blanks_end =
            std::min(bytes.find_first_not_of(" \t", name_end), bytes.size());
        const std::string_view blanks = bytes.substr(name_end, blanks_end - name_end);
        if (blanks.find('\t') == std::string_view::npos || blanks_end == bytes.size()) {
            return;
        }
        const LineFacts& facts = text_.lines[static_cast<std::size_t>(line - 1)];
        const ByteEdit two_spaces{facts.offset + name_end, blanks.size(), std::string(2, ' ')};
        const std::string note = "a tab stands after \"" +
                                 std::string(bytes.substr(name_start, name_end - name_start)) +
                                 "\", where the layout wants a space; run pdrlint --fix";
        const auto error = std::find_if(
            result_.findings.begin(), result_.findings.end(),
            [&](const LintFinding& f) { return f.code == file_list_format && f.line == line; });
        LintFinding& carrier =
            error != result_.findings.end()
                ? *error
                : report({file_list_tab, line, static_cast<std::int32_t>(name_end + 1)});
        carrier.notes.push_back(note);
        carrier.fixes.push_back(two_spaces);
    }

    // Every line with bytes above 127: DOS shows them as other characters.
    void warn_about_non_ascii() {
        const auto last = static_cast<std::int32_t>(lines_.line_count());
        for (std::int32_t line = 1; line <= last; ++line) {
            warn_about_non_ascii_in(line, line_bytes(line));
        }
    }

    void warn_about_non_ascii_in(std::int32_t line, std::string_view bytes) {
        // Nearly every line is ASCII: one pass over its bytes, without a branch, says so.
        unsigned char all_bits = 0;
        for (const char c : bytes) {
            all_bits |= static_cast<unsigned char>(c);
        }
        if (all_bits < kFirstNonAscii) {
            return;
        }
        std::string named;
        std::string swapped;
        std::size_t first = std::string_view::npos;
        for (std::size_t at = 0; at < bytes.size();) {
            if (static_cast<unsigned char>(bytes[at]) < kFirstNonAscii) {
                ++at;  // an ASCII byte is a character of its own
                continue;
            }
            const std::size_t length = character_length_at(bytes, at);
            first = std::min(first, at);
            const std::string_view character = bytes.substr(at, length);
            std::string shown;
            append_printable(shown, character, StrayBytes::escaped);
            if (named.find(shown) == std::string::npos) {
                named += (named.empty() ? "" : " ") + shown;
                if (const std::optional<AsciiSwap> swap = ascii_swap_at(bytes, at)) {
                    swapped +=
                        (swapped.empty() ? "" : ", ") + shown + " to " + std::string(swap->to);
                }
            }
            at += length;
        }
        if (first == std::string_view::npos) {
            return;
        }
        std::vector<std::string> notes;
        if (!swapped.empty()) {
            notes.push_back("pdrlint --fix changes " + swapped);
        }
        LintFinding& reported =
            report({non_ascii, line, static_cast<std::int32_t>(first + 1)}, std::move(notes));
        reported.message += ": " + named;
    }

    static std::string name_note(const NameFinding& found) {
        if (found.finding.code == listed_file_missing) {
            return "\"" + found.name + "\" is not in the description's folder";
        }
        if (found.name.empty()) {
            return "and " + std::to_string(found.finding.number) +
                   " more files are in the folder but not in the list";
        }
        return "\"" + found.name + "\" is in the folder but not in the list";
    }

    std::size_t error_count() const {
        return static_cast<std::size_t>(
            std::count_if(result_.findings.begin(), result_.findings.end(),
                          [](const LintFinding& f) { return f.severity == Severity::error; }));
    }

    // pdrlint has an error exactly when pdrchk.exe fails the file; where the two walks see
    // the fault differently, the author learns what pdrchk.exe prints.
    void reconcile(const StrictVerdict& strict) {
        if (strict.failures.empty()) {
            for (LintFinding& finding : result_.findings) {
                if (finding.severity == Severity::error) {
                    finding.severity = Severity::warning;
                    finding.notes.emplace_back("pdrchk.exe accepts the file all the same");
                }
            }
            return;
        }
        const Finding& first = strict.failures.front();
        const std::string printed =
            "pdrchk.exe prints: \"" + console_lines(first, options_.shown_name).front() + "\"";
        if (is_converted()) {
            // pdrchk.exe fails the bytes as they are: their line ends are the error it meets.
            LintFinding& ends =
                *std::find_if(result_.findings.begin(), result_.findings.end(),
                              [](const LintFinding& f) { return f.code == lf_line_end; });
            ends.severity = Severity::error;
            ends.notes.push_back(printed);
            return;
        }
        if (error_count() == 0) {
            // LF line ends are what makes such a file fail: that finding is the error.
            const auto lf =
                std::find_if(result_.findings.begin(), result_.findings.end(),
                             [](const LintFinding& f) { return f.code == lf_line_end; });
            if (lf != result_.findings.end()) {
                lf->severity = Severity::error;
                lf->notes.push_back(printed);
                return;
            }
            std::vector<std::string> notes;
            Finding at = first;
            if (first.code == verification_failed && result_.stamped) {
                notes.emplace_back(
                    "edited after stamping: delete the three stamp lines and run pdrchk.exe");
                notes.emplace_back("pdrlint --unstamp deletes them through the same safe write");
                if (!strict.computed_id.empty()) {
                    notes.push_back("stamped " + strict.stamped_id + ", the text now gives " +
                                    strict.computed_id);
                }
                at.line = strict.stamp_line;
            }
            notes.push_back(printed);
            report(with_expected_field(at.line == 0 ? Finding{at.code, 1} : at), std::move(notes));
            return;
        }
        const bool same_place = std::any_of(
            result_.findings.begin(), result_.findings.end(),
            [&](const LintFinding& f) { return f.code == first.code && f.line == first.line; });
        if (!same_place) {
            first_error_for(first.code)->notes.push_back(printed);
        }
    }

    // pdrchk.exe's finding of a title, given the field expected at its line: the one after the
    // last field whose title the walk found above it.
    Finding with_expected_field(Finding finding) const {
        if (finding.number != 0 ||
            help_of(finding.code).summary.find(kTitleToken) == std::string_view::npos) {
            return finding;
        }
        std::int32_t expected = 1;
        for (std::int32_t field = 1; field <= kFieldCount; ++field) {
            const std::int32_t line = title_lines_[static_cast<std::size_t>(field)];
            if (line != 0 && line < finding.line) {
                expected = std::min<std::int32_t>(field + 1, kFieldCount);
            }
        }
        finding.number = expected;
        return finding;
    }

    // The error that best stands for pdrchk.exe's first finding: a fault of the layout for a
    // fault of the layout (which pdrchk.exe may report far from its cause), else the first error.
    std::vector<LintFinding>::iterator first_error_for(FindingCode code) {
        const auto is_error = [](const LintFinding& f) { return f.severity == Severity::error; };
        if (category_of(code) == Category::layout) {
            const auto layout = std::find_if(
                result_.findings.begin(), result_.findings.end(), [&](const LintFinding& f) {
                    return is_error(f) && category_of(f.code) == Category::layout;
                });
            if (layout != result_.findings.end()) {
                return layout;
            }
        }
        return std::find_if(result_.findings.begin(), result_.findings.end(), is_error);
    }

    void settle_verdict(const StrictVerdict& strict) {
        FileVerdict& verdict = result_.verdict;
        verdict.file = options_.shown_name;
        for (const LintFinding& finding : result_.findings) {
            (finding.severity == Severity::error ? verdict.errors : verdict.warnings) += 1;
        }
        verdict.stamped = strict.stamped;
        verdict.stamp_verifies = strict.stamped && strict.failures.empty();
        verdict.verification_id = verdict.stamp_verifies ? strict.id : std::string();
        verdict.stamped_id = strict.stamped_id;
        verdict.computed_id = strict.computed_id;
        verdict.stamp_line = strict.stamp_line;
    }

    // The values of the fields up to the first error, from the lines the walk placed them at.
    void keep_values() {
        const auto first_error = std::find_if(
            result_.findings.begin(), result_.findings.end(),
            [](const LintFinding& f) { return f.severity == Severity::error && f.line > 0; });
        const std::int32_t error_line =
            first_error == result_.findings.end() ? 0 : first_error->line;
        result_.values.assign(static_cast<std::size_t>(kFieldCount) + 1, std::string());
        for (std::int16_t field = 1; field <= kFieldCount; ++field) {
            const std::int32_t line = title_lines_[static_cast<std::size_t>(field)];
            if (line != 0 && (error_line == 0 || error_line >= line)) {
                result_.values[static_cast<std::size_t>(field)] = value_of(field, line);
            }
        }
    }

    // The value on the title line, then each line of the field up to its closing empty line.
    std::string value_of(std::int16_t field, std::int32_t title_line) const {
        const FieldSpec& rule = field_spec(field);
        std::string value = extract_value(trim(lines_.line_at(title_line)), rule.title.size()).text;
        for (std::int32_t line = title_line + 1; line < title_line + rule.max_lines; ++line) {
            const std::string_view bytes = lines_.line_at(line);
            const std::string_view text = trim(bytes);
            if (text.empty() || looks_like_title(bytes)) {
                break;
            }
            value += value.empty() ? "" : " ";
            value += text;
        }
        return value;
    }

    const LenientText& original_;
    const LenientText& text_;  // as linted: the original, or its converted reading
    const LintOptions& options_;
    LineStore lines_;
    decltype(RecoveredWalk::title_lines) title_lines_{};
    LintResult result_;
};

}  // namespace

LintResult lint_description(const LenientText& text, const LintOptions& options) {
    return Linter(text, options).run();
}

std::string finding_message(const Finding& finding) {
    return filled(help_of(finding.code), &finding);
}

std::string general_message(FindingCode code) {
    return filled(help_of(code), nullptr);
}

std::string explanation_text(FindingCode code) {
    const FindingHelp& help = help_of(code);
    return std::string(code_id(code)) + ": " + general_message(code) + " (" +
           (help.severity == Severity::error ? "error" : "warning") + ")\n\n" +
           std::string(help.explanation) + "\n\nFix: " + std::string(help.fix) + "\n";
}

}  // namespace pdrchk::lint
