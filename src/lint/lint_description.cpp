#include "lint/lint_description.h"

#include <algorithm>

#include "checks/advice_checks.h"
#include "checks/field_table.h"
#include "checks/message_table.h"
#include "layout/text.h"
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

// The summary with its tokens replaced: by the finding's number and field, or, without a
// finding, by general words.
std::string filled(std::string_view summary, const Finding* finding) {
    std::string text;
    for (std::size_t at = 0; at < summary.size();) {
        if (summary.substr(at).starts_with(kNumberToken)) {
            text += finding != nullptr ? decimal(finding->number) : std::string("<n>");
            at += kNumberToken.size();
        } else if (summary.substr(at).starts_with(kTitleToken)) {
            const bool is_field =
                finding != nullptr && finding->number >= 1 && finding->number <= kFieldCount;
            text += is_field ? field_spec(static_cast<std::int16_t>(finding->number)).title
                             : std::string_view("<title>");
            at += kTitleToken.size();
        } else {
            text += summary[at++];
        }
    }
    return text;
}

class Linter {
  public:
    Linter(const LenientText& text, const LintOptions& options)
        : text_(text), options_(options), lines_(lines_of(text)) {}

    LintResult run() {
        report_line_faults();
        const StrictVerdict strict = strict_verdict(text_, lines_);
        // A stamp anywhere counts, even in a file that no longer loads: it is never fixed.
        result_.stamped = strict.stamped || find_stamp(lines_).has_value();
        if (walk_makes_sense()) {
            walk();
        }
        sort_findings();
        reconcile(strict);
        sort_findings();
        settle_verdict(strict);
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
        lint.message = filled(help.summary, &finding);
        lint.notes = std::move(notes);
        result_.findings.push_back(std::move(lint));
        return result_.findings.back();
    }

    std::string_view line_bytes(std::int32_t line) const { return lines_.line_at(line); }

    // Every line fault that the reading found, with the notes that name its hidden cause.
    void report_line_faults() {
        const LineEndCounts& ends = text_.line_ends;
        // Notes on the line ends, only where they are not all CR LF.
        const std::vector<std::string> file_notes = ends.lf_alone > 0 || ends.cr_alone > 0
                                                        ? hints_for_file(ends)
                                                        : std::vector<std::string>{};
        bool file_notes_given = false;
        for (const LineFault& fault : text_.faults) {
            const std::optional<Finding> finding = line_fault_finding(fault);
            if (!finding) {
                continue;
            }
            const std::string_view bytes = line_bytes(fault.line);
            const std::size_t length = text_.lines[static_cast<std::size_t>(fault.line - 1)].length;
            switch (fault.kind) {
                case LineFaultKind::line_too_long: {
                    std::vector<std::string> notes =
                        hints_for_line(bytes, {HintTopic::line_too_long, fault.line, length});
                    if (!file_notes_given) {
                        notes.insert(notes.end(), file_notes.begin(), file_notes.end());
                        file_notes_given = true;
                    }
                    LintFinding& reported = report(*finding, std::move(notes));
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
        if (ends.lf_alone > 0 && !file_notes_given) {
            report({lf_line_end, ends.first_lf_alone_line, 0}, file_notes);
        }
        if (!text_.lines.empty() && !text_.lines.back().has_line_end && !text_.reading_stopped) {
            report({missing_final_line_end, static_cast<std::int32_t>(text_.lines.size()), 0});
        }
        if (text_.data_after_ctrl_z) {
            report({data_after_ctrl_z, static_cast<std::int32_t>(text_.lines.size()), 0});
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
        }
        for (const Finding& notice : walked.notices) {
            report(notice);
        }
        check_trailing_lines(walked.walk_end);
        warn_about_values(walked.title_lines);
    }

    // The line of blanks that stands where the walk expects the empty line this finding
    // misses, or 0: emptying it mends the finding.
    std::int32_t blank_line_mended_by_emptying(const Finding& finding,
                                               const RecoveredWalk& walked) const {
        const auto is_blank_closing = [&](std::int32_t line) {
            return walked.blank_closing_lines.contains(line);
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
        if (!options_.neighbours) {
            return;
        }
        const std::string_view exempt[] = {kDescriptionName, options_.own_name};
        for (const NameFinding& found :
             check_file_list_against_folder(entries, title, *options_.neighbours, exempt)) {
            report(found.finding, {name_note(found)});
        }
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
                if (!strict.computed_id.empty()) {
                    notes.push_back("stamped " + strict.stamped_id + ", the text now gives " +
                                    strict.computed_id);
                }
                at.line = strict.stamp_line;
            }
            notes.push_back(printed);
            report(at.line == 0 ? Finding{at.code, 1} : at, std::move(notes));
            return;
        }
        const bool same_place = std::any_of(
            result_.findings.begin(), result_.findings.end(),
            [&](const LintFinding& f) { return f.code == first.code && f.line == first.line; });
        if (!same_place) {
            first_error_for(first.code)->notes.push_back(printed);
        }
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

    const LenientText& text_;
    const LintOptions& options_;
    LineStore lines_;
    LintResult result_;
};

}  // namespace

LintResult lint_description(const LenientText& text, const LintOptions& options) {
    return Linter(text, options).run();
}

std::string general_message(FindingCode code) {
    return filled(help_of(code).summary, nullptr);
}

}  // namespace pdrchk::lint
