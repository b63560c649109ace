#include "intake/submission_check.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <span>

#include "checks/field_table.h"
#include "checks/message_table.h"
#include "format/output.h"
#include "format/unified_diff.h"
#include "format/utf8.h"
#include "intake/archive_scan.h"
#include "intake/config.h"
#include "intake/selection.h"
#include "intake/tree_walk.h"
#include "layout/text.h"
#include "lint/fixes.h"
#include "lint/lint_file.h"
#include "platform/system.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

// How long a file that another process has locked is waited for, at each of its two tries: the
// second comes at the end of the scan, so a lock held for a while costs no more than this.
constexpr std::chrono::milliseconds kBusyFileWait{200};
// An HTML page saved under an archive's name (a failed download) starts so, past blanks.
constexpr std::string_view kHtmlDoctype = "<!DOCTYPE HTML";
constexpr std::string_view kHtmlOpening = "<HTML";
constexpr std::size_t kHtmlSniffBytes = 64;
constexpr unsigned char kFirstPrintable = 0x20;
// Between the folders of a path inside an archive, as the reader shows it.
constexpr char kInnerSeparator = '/';

void complain(Checked& checked, const std::string& shown, std::string_view why) {
    checked.err += "pdrlint: " + printable_name(shown) + ": " + printable_name(why) + "\n";
}

void unreadable_row(Checked& checked, const std::string& shown, const std::string& why) {
    complain(checked, shown, why);
    checked.rows.push_back({shown, RowVerdict::unreadable, {}, 0, 0, {}, 0, why});
}

void no_description_row(Checked& checked, const std::string& shown, const std::string& why) {
    complain(checked, shown, why);
    checked.rows.push_back({shown, RowVerdict::no_description, {}, 0, 0, {}, 0, why});
}

// What the first bytes of a file that is no archive look like, for its row.
std::string looks_like(std::string_view first) {
    if (first.empty()) {
        return "empty";
    }
    std::string start = upper_case(first.substr(0, kHtmlSniffBytes));
    const std::size_t text_at = start.find_first_not_of(" \t\r\n");
    if (text_at != std::string::npos &&
        (start.compare(text_at, kHtmlDoctype.size(), kHtmlDoctype) == 0 ||
         start.compare(text_at, kHtmlOpening.size(), kHtmlOpening) == 0)) {
        return "HTML text";
    }
    const bool text = std::all_of(first.begin(), first.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= kFirstPrintable || byte == '\t' || byte == '\r' || byte == '\n';
    });
    return text ? "text" : "unknown data";
}

void not_an_archive_row(Checked& checked, const std::string& shown, std::string_view first) {
    const std::string why = looks_like(first);
    complain(checked, shown, "not an archive (" + why + ")");
    checked.rows.push_back({shown, RowVerdict::not_an_archive, {}, 0, 0, {}, 0, why});
    checked.others = 1;
    checked.read = true;
}

// Whether the inner path `left` comes before `right` as the walk orders a tree: folder by folder,
// so that "A/B" comes before "A-B" although "/" is the greater byte.
bool in_path_order(std::string_view left, std::string_view right) {
    const auto rank = [](char c) {
        return c == kInnerSeparator ? -1 : static_cast<int>(static_cast<unsigned char>(c));
    };
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [&](char a, char b) { return rank(a) < rank(b); });
}

// An archive that could not be read through is one submission, one row: the descriptions
// read whole before the fault keep their verdicts, each with the fault as its reason and one
// warning more; the entry the fault stopped at is the row of its archive, with the archive's
// own words added where they differ; only an archive with none of them is an unreadable row.
void archive_fault(Checked& checked, const std::string& shown, const std::string& fault) {
    bool kept = false;
    for (ReportRow& row : checked.rows) {
        if (row.verdict != RowVerdict::unreadable) {
            ++row.warnings;
            row.reason = row.reason.empty() ? fault : row.reason + "; " + fault;
        } else if (row.reason != fault) {
            row.reason += "; " + fault;
        }
        kept = true;
    }
    if (kept) {
        complain(checked, shown, fault);
    } else {
        unreadable_row(checked, shown, fault);
    }
}

// The descriptions of an archive past those it may have checked: one row each where the
// archive's names tell them, and one for those they do not, among the rows in path order.
void unchecked_rows(Checked& checked, const std::string& shown, const ArchiveScan& scan) {
    if (scan.unread_descriptions == 0) {
        return;
    }
    const std::string why = "past the first " + std::to_string(kMaxArchivedDescriptions) +
                            " descriptions of one archive";
    complain(checked, shown,
             std::to_string(scan.unread_descriptions) + " more README.PDR entries " + why +
                 " are unchecked");
    for (const std::string& name : scan.unread_names) {
        checked.rows.push_back({name, RowVerdict::unchecked, {}, 0, 0, {}, 0, why});
    }
    if (scan.unread_names.size() < scan.unread_descriptions) {
        checked.rows.push_back(
            {shown,
             RowVerdict::unreadable,
             {},
             0,
             0,
             {},
             0,
             std::to_string(scan.unread_descriptions - scan.unread_names.size()) +
                 " more README.PDR entries " + why + " are unchecked"});
    }
    std::stable_sort(checked.rows.begin(), checked.rows.end(),
                     [](const ReportRow& left, const ReportRow& right) {
                         return in_path_order(left.path, right.path);
                     });
}

// What a job's check starts from, and starts again from when a way of reading it gives up.
Checked nothing_yet(const Job& job) {
    Checked checked;
    checked.path_index = job.path_index;
    checked.current = job.path;
    return checked;
}

}  // namespace

SubmissionCheck::SubmissionCheck(System& system, const Settings& settings, const Renderer& renderer,
                                 const std::optional<std::string>& standard_input)
    : system_(system),
      settings_(settings),
      renderer_(renderer),
      standard_input_(standard_input),
      readers_(system, {settings.archive_timeout, settings.archive_memory_mib},
               settings.jobs != 0 ? settings.jobs : system.processor_count()) {}

Checked SubmissionCheck::check(const Job& job) const {
    Checked checked = nothing_yet(job);
    try {
        check_job(job, checked);
    } catch (const std::bad_alloc&) {
        checked = nothing_yet(job);
        unreadable_row(checked, job.path, "out of memory");
    }
    const std::string submission = submission_of(job, checked);
    for (ReportRow& row : checked.rows) {
        row.submission = submission;
        // JSON lines account for every submission, not only those with findings.
        if (settings_.format == Format::json && has_no_description_output(row.verdict)) {
            append_json_submission_record(checked.out, row);
        }
    }
    return checked;
}

// A description stands for its folder, whether the walk found it or the command line named
// it; an archive, a folder and any other file for itself.
std::string SubmissionCheck::submission_of(const Job& job, const Checked& checked) const {
    const bool description_file =
        (job.kind == Job::Kind::named_file && checked.archives == 0 && checked.others == 0) ||
        (job.kind == Job::Kind::trouble && !job.path.empty() && !has_archive_name(job.path));
    if (job.kind != Job::Kind::description && !description_file) {
        return job.path;
    }
    const std::string_view separators = system_.path_style().separators;
    std::string folder =
        job.kind == Job::Kind::description ? job.folder : directory_of(job.path, separators);
    if (folder.size() > 1 && separators.find(folder.back()) != std::string_view::npos) {
        folder.pop_back();
    }
    return folder.empty() ? std::string(".") : folder;
}

void SubmissionCheck::check_job(const Job& job, Checked& checked) const {
    switch (job.kind) {
        case Job::Kind::description:
            checked.folders = 1;
            check_file(job, checked);
            break;
        case Job::Kind::named_file:
            check_named_file(job, checked);
            break;
        case Job::Kind::candidate:
            if (archives_supported()) {
                check_archive(job, checked);
            } else if (is_archive(job.path)) {
                checked.archives = 1;
                checked.read = true;
                unreadable_row(checked, job.path, std::string(kNoArchivesReason));
            }
            if (checked.rows.empty()) {
                not_an_archive_row(checked, job.path, first_bytes(job.path));
            }
            break;
        case Job::Kind::unlistable:
        case Job::Kind::loop:
            unreadable_row(checked, job.path, job.reason);
            checked.folders = 1;
            checked.read = job.kind == Job::Kind::loop;
            break;
        case Job::Kind::trouble:
            complain(checked, job.path, job.reason);
            if (!job.path.empty()) {
                checked.rows.push_back(
                    {job.path, RowVerdict::unreadable, {}, 0, 0, {}, 0, job.reason});
            }
            break;
        case Job::Kind::standard_input:
            check_standard_input(checked);
            break;
        case Job::Kind::no_description:
            no_description_row(checked, job.path, job.reason);
            checked.folders = 1;
            break;
    }
}

// A file the command line names is an archive when its content says so, else a description;
// one named as an archive whose content is none gets the row the walk would give it.
void SubmissionCheck::check_named_file(const Job& job, Checked& checked) const {
    const std::optional<std::string> first = readable_first_bytes(job.path);
    if (first && archives_supported() && may_be_archive(*first)) {
        check_archive(job, checked);
        if (checked.archives > 0) {
            return;
        }
        checked = nothing_yet(job);
    } else if (first && !archives_supported() && looks_like_archive(*first)) {
        checked.no_archives = true;
        return;
    }
    if (first && has_archive_name(job.path)) {
        not_an_archive_row(checked, job.path, *first);
        return;
    }
    check_file(job, checked);
}

bool SubmissionCheck::is_archive(const std::string& path) const {
    return looks_like_archive(first_bytes(path));
}

// The first bytes of the file at `path`, as many as tell an archive; empty when it cannot be
// read.
std::string SubmissionCheck::first_bytes(const std::string& path) const {
    return readable_first_bytes(path).value_or(std::string());
}

// The same, or nothing when the file cannot be opened.
std::optional<std::string> SubmissionCheck::readable_first_bytes(const std::string& path) const {
    OpenedFile opened = system_.open_file(path, FileAccess::read);
    if (!opened.file) {
        return std::nullopt;
    }
    std::string first(kArchiveSniffBytes, '\0');
    std::size_t got = 0;
    while (got < first.size()) {
        const std::optional<std::size_t> part =
            opened.file->read(std::span<char>(first).subspan(got));
        if (!part || *part == 0) {
            break;
        }
        got += *part;
    }
    first.resize(got);
    return first;
}

// Leaves `checked` as it was when the file is no archive, or when a file the command line names
// cannot be opened: its reading as a description then says why. A file found by the walk that
// cannot be opened may be an archive that nobody can check, so it gets a row.
void SubmissionCheck::check_archive(const Job& job, Checked& checked) const {
    OpenedFile opened = system_.open_file(job.path, FileAccess::read);
    if (!opened.file) {
        if (job.kind == Job::Kind::candidate) {
            unreadable_row(checked, job.path, opened.write_access.reason());
            (has_archive_name(job.path) ? checked.archives : checked.others) = 1;
        }
        return;
    }
    const ArchiveScan scan = readers_.scan(*opened.file, job.path);
    if (!scan.is_archive) {
        return;
    }
    checked.archives = 1;
    checked.read = true;
    std::vector<const ArchivedDescription*> in_order;
    for (const ArchivedDescription& found : scan.descriptions) {
        in_order.push_back(&found);
    }
    std::stable_sort(in_order.begin(), in_order.end(), [](const auto* left, const auto* right) {
        return in_path_order(left->shown, right->shown);
    });
    for (const ArchivedDescription* each : in_order) {
        const ArchivedDescription& found = *each;
        if (!found.fault.empty()) {
            unreadable_row(checked, found.shown, found.fault);
            continue;
        }
        std::optional<std::vector<std::string>> beside = found.neighbours;
        if (beside) {
            beside = expected_only(std::move(*beside));
        }
        lint_text(found.text,
                  LintOptions{found.shown, std::move(beside), found.own_name, keeps_values()},
                  checked);
        if (found.capped) {
            note(checked, found.shown + ": only the first 64 MiB were read; the rest is unchecked");
            checked.rows.back().reason = "rest unchecked past 64 MiB";
        }
    }
    unchecked_rows(checked, job.path, scan);
    if (!scan.fault.empty()) {
        archive_fault(checked, job.path, scan.fault);
    } else if (scan.descriptions.empty()) {
        no_description_row(checked, job.path, std::string(kNoDescriptionInArchive));
    }
}

// The names of the regular files in the job's folder, sorted, for the file list's warnings:
// from the walk's listing where there is one.
std::vector<std::string> SubmissionCheck::neighbours(const Job& job) const {
    std::vector<std::string> listed;
    if (job.folder_names) {
        listed = *job.folder_names;
    } else {
        system_.list_folder(job.folder, [&](std::string_view name) {
            listed.emplace_back(name);
            return true;
        });
        std::sort(listed.begin(), listed.end());
    }
    std::erase_if(listed, [&](const std::string& name) {
        const EntryFacts facts = job.held_folder ? job.held_folder->entry_facts(name)
                                                 : system_.entry_facts(job.folder + name);
        return facts.kind != PathKind::regular_file;
    });
    return expected_only(std::move(listed));
}

// The names a file list could be expected to hold: without editors' and systems' leftovers
// and the globs of exclude-files.
std::vector<std::string> SubmissionCheck::expected_only(std::vector<std::string> names) const {
    std::erase_if(
        names, [&](const std::string& name) { return is_excluded(name, settings_.exclude_files); });
    return names;
}

// The regular files in the folder of --stdin-filename's name, as if the text lay there.
std::optional<std::vector<std::string>> SubmissionCheck::standard_input_neighbours() const {
    if (settings_.stdin_filename.empty()) {
        return std::nullopt;
    }
    const std::string folder =
        directory_of(settings_.stdin_filename, system_.path_style().separators);
    return regular_files_in(system_, folder, settings_.exclude_files);
}

// A description piped in, named by --stdin-filename when given; with --fix or --diff its
// fixed text or the diff is standard output, and the findings go to standard error.
void SubmissionCheck::check_standard_input(Checked& checked) const {
    const std::string& given = settings_.stdin_filename;
    const std::string name = given.empty() ? std::string(kStandardInputName) : given;
    if (!standard_input_) {
        unreadable_row(checked, name, "cannot be read");
        return;
    }
    const std::string own_name =
        given.substr(directory_of(given, system_.path_style().separators).size());
    const LintOptions options{name, standard_input_neighbours(), own_name, keeps_values()};
    const LenientText text = load_lines_leniently(*standard_input_, max_file_lines());
    if (settings_.fix || settings_.diff) {
        fix_standard_input(text, options, checked);
        return;
    }
    lint_text(text, options, checked);
}

void SubmissionCheck::fix_standard_input(const LenientText& text, const LintOptions& options,
                                         Checked& checked) const {
    checked.read = true;
    const std::string& original = *standard_input_;
    const LintResult before = lint_description(text, options);
    std::string fixed = original;
    LintResult after = before;
    Checked shown;  // what is said of it, all bound for standard error
    if (before.stamped) {
        note(shown, stamped_not_fixed_note(options.shown_name));
    } else if (SettledFix settled = fix_until_settled(original, before, options);
               settled.fix.changed()) {
        for (const FixCount& count : settled.fix.applied) {
            note(shown, fixed_note(options.shown_name, count));
        }
        fixed = std::move(settled.fix.bytes);
        after = std::move(settled.after);
    }
    report(after, load_lines_leniently(fixed, max_file_lines()), shown);
    checked.out += settings_.diff ? unified_diff(options.shown_name, original, fixed) : fixed;
    checked.err += shown.out + shown.err;
    checked.shown_codes = std::move(shown.shown_codes);
    checked.shown_warning = shown.shown_warning;
    checked.rows.push_back(row_of(after));
}

void SubmissionCheck::check_file(const Job& job, Checked& checked) const {
    const std::string& path = job.path;
    FileRequest request{path};
    request.fix = settings_.diff ? FixMode::diff : settings_.fix ? FixMode::write : FixMode::none;
    request.lock_wait = kBusyFileWait;
    request.folder = job.held_folder.get();
    request.neighbours = neighbours(job);
    request.keep_values = keeps_values();
    request.own_name =
        std::string(path).substr(directory_of(path, system_.path_style().separators).size());
    FileOutcome outcome = lint_file(system_, request);
    if (outcome.fate == FileFate::locked && !job.last_try) {
        checked = nothing_yet(job);
        checked.locked = job;
        return;
    }
    if (outcome.fate != FileFate::linted) {
        unreadable_row(checked, path, outcome.reason);
        return;
    }
    checked.read = true;
    checked.out += outcome.diff;
    for (const std::string& line : outcome.notes) {
        note(checked, line);
    }
    // With --diff, what the fixes would leave.
    report(outcome.result, outcome.text, checked);
    checked.rows.push_back(row_of(outcome.result));
}

void SubmissionCheck::lint_text(const LenientText& text, const LintOptions& options,
                                Checked& checked) const {
    checked.read = true;
    const LintResult result = lint_description(text, options);
    if (!settings_.diff) {
        report(result, text, checked);
    }
    checked.rows.push_back(row_of(result));
}

bool SubmissionCheck::keeps_values() const {
    return !settings_.report.empty() && has_catalogue(settings_.report_columns);
}

ReportRow SubmissionCheck::row_of(const LintResult& result) const {
    const FileVerdict& verdict = result.verdict;
    ReportRow row;
    row.values = result.values;
    row.path = verdict.file;
    row.errors = verdict.errors;
    row.warnings = verdict.warnings;
    if (verdict.stamped) {
        row.verdict = verdict.stamp_verifies ? RowVerdict::stamped : RowVerdict::stamp_fails;
        row.verification_id = verdict.stamp_verifies ? verdict.verification_id : verdict.stamped_id;
        if (!verdict.computed_id.empty()) {
            row.reason = "stamped " + verdict.stamped_id + ", the text now gives " +
                         verdict.computed_id + " (stamp at line " +
                         std::to_string(verdict.stamp_line) + ")";
        }
    } else if (verdict.errors > 0) {
        row.verdict = RowVerdict::fail;
    } else {
        row.verdict = settings_.require_stamp ? RowVerdict::unstamped : RowVerdict::pass;
    }
    const auto first_error =
        std::find_if(result.findings.begin(), result.findings.end(),
                     [](const LintFinding& f) { return f.severity == Severity::error; });
    if (first_error != result.findings.end()) {
        row.first_error_code = std::string(code_id(first_error->code));
        row.first_error_line = first_error->line;
    }
    return row;
}

void SubmissionCheck::note(Checked& checked, const std::string& text) const {
    if (renderer_.notes_with_findings()) {
        checked.out += printable_name(text) + "\n";
    } else {
        checked.err += "pdrlint: " + printable_name(text) + "\n";
    }
}

void SubmissionCheck::report(const LintResult& result, const LenientText& text,
                             Checked& checked) const {
    SelectedFindings selected = select_findings(result.findings, settings_.selection);
    for (const LintFinding& finding : selected.shown) {
        checked.shown_codes.push_back(finding.code);
        checked.shown_warning = checked.shown_warning || finding.severity == Severity::warning;
    }
    if (settings_.statistics) {
        return;
    }
    if (renderer_.keeps_to_the_end()) {
        checked.sarif.push_back({std::move(selected.shown), lines_of(text)});
    } else {
        FileVerdict verdict = shown_verdict(result.verdict, selected);
        verdict.stamp_required = settings_.require_stamp;
        renderer_.append_description(checked.out, selected.shown, verdict, selected.ignored_errors);
    }
}

}  // namespace pdrchk::lint
