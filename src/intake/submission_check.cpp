#include "intake/submission_check.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <span>

#include "checks/message_table.h"
#include "format/output.h"
#include "format/unified_diff.h"
#include "format/utf8.h"
#include "intake/archive_scan.h"
#include "lint/description_text.h"
#include "lint/fixes.h"
#include "platform/system.h"
#include "stamp/guarded_write.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

// More than any description holds: the reading judges what lies past its bounds anyway.
constexpr std::size_t kMaxStandardInputBytes = 1024 * 1024;
// A file larger than this is not rewritten by --fix: no description comes near it.
constexpr std::uint64_t kMaxFixedFileBytes = 1024 * 1024;
constexpr std::chrono::seconds kLockWait{10};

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

// What a job's check starts from, and starts again from when a way of reading it gives up.
Checked nothing_yet(const Job& job) {
    Checked checked;
    checked.path_index = job.path_index;
    checked.current = job.path;
    return checked;
}

}  // namespace

SubmissionCheck::SubmissionCheck(System& system, const Settings& settings)
    : system_(system), settings_(settings) {}

Checked SubmissionCheck::check(const Job& job) const {
    Checked checked = nothing_yet(job);
    try {
        check_job(job, checked);
    } catch (const std::bad_alloc&) {
        checked = nothing_yet(job);
        unreadable_row(checked, job.path, "out of memory");
    }
    return checked;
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
            break;
        case Job::Kind::unlistable:
        case Job::Kind::loop:
            unreadable_row(checked, job.path, job.reason);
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

// A file the command line names is an archive when its content says so, else a description.
void SubmissionCheck::check_named_file(const Job& job, Checked& checked) const {
    if (archives_supported()) {
        check_archive(job, checked);
        if (checked.archives > 0) {
            return;
        }
        checked = nothing_yet(job);
    } else if (is_archive(job.path)) {
        checked.no_archives = true;
        return;
    }
    check_file(job, checked);
}

bool SubmissionCheck::is_archive(const std::string& path) const {
    OpenedFile opened = system_.open_file(path, FileAccess::read);
    if (!opened.file) {
        return false;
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
    return looks_like_archive(first);
}

// Leaves `checked` as it was when the file is no archive, or when a file the command line names
// cannot be opened: its reading as a description then says why. A file found by the walk that
// cannot be opened may be an archive that nobody can check, so it gets a row.
void SubmissionCheck::check_archive(const Job& job, Checked& checked) const {
    OpenedFile opened = system_.open_file(job.path, FileAccess::read);
    if (!opened.file) {
        if (job.kind == Job::Kind::candidate) {
            unreadable_row(checked, job.path, opened.write_access.reason());
        }
        return;
    }
    const ArchiveScan scan = scan_archive(*opened.file, job.path, kMaxArchiveBytes, &names_);
    if (!scan.is_archive) {
        return;
    }
    checked.archives = 1;
    checked.read = true;
    for (const ArchivedDescription& found : scan.descriptions) {
        if (!found.fault.empty()) {
            unreadable_row(checked, found.shown, found.fault);
            continue;
        }
        lint_text(found.text, LintOptions{found.shown, found.neighbours, found.own_name}, nullptr,
                  checked);
        if (found.capped) {
            note(checked, found.shown + ": only the first 64 MiB were read; the rest is unchecked");
            checked.rows.back().reason = "rest unchecked past 64 MiB";
        }
    }
    if (scan.unread_descriptions > 0) {
        unreadable_row(checked, job.path,
                       std::to_string(scan.unread_descriptions) +
                           " more README.PDR entries past the first " +
                           std::to_string(kMaxArchivedDescriptions) + " are unchecked");
    }
    if (!scan.fault.empty()) {
        unreadable_row(checked, job.path, scan.fault);
    } else if (scan.descriptions.empty()) {
        no_description_row(checked, job.path, "no README.PDR in this archive");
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
        return system_.entry_facts(job.folder + name).kind != PathKind::regular_file;
    });
    return listed;
}

// A description piped in: no folder to compare its file list with, and nothing to fix.
void SubmissionCheck::check_standard_input(Checked& checked) const {
    const std::string name(kStandardInputName);
    const std::optional<std::string> bytes = system_.read_stdin(kMaxStandardInputBytes);
    if (!bytes) {
        unreadable_row(checked, name, "cannot be read");
        return;
    }
    lint_text(read_description(*bytes), LintOptions{name}, nullptr, checked);
}

void SubmissionCheck::check_file(const Job& job, Checked& checked) const {
    const std::string& path = job.path;
    const bool writing = settings_.fix && !settings_.diff;
    OpenedFile opened =
        system_.open_file(path, writing ? FileAccess::read_write : FileAccess::read);
    if (!opened.file) {
        unreadable_row(checked, path, opened.write_access.reason());
        return;
    }
    const LockKind lock =
        writing && opened.write_access.ok() ? LockKind::exclusive : LockKind::shared;
    if (!opened.file->lock(lock, kLockWait)) {
        unreadable_row(checked, path, "another program kept it busy for 10 seconds");
        return;
    }
    const DescriptionText text = read_description(*opened.file);
    if (text.unreadable) {
        unreadable_row(checked, path, "cannot be read");
        return;
    }
    const std::string own_name(
        std::string_view(path).substr(directory_of(path, system_.path_style().separators).size()));
    lint_text(text, LintOptions{path, neighbours(job), own_name}, &opened, checked);
}

void SubmissionCheck::lint_text(const DescriptionText& text, const LintOptions& options,
                                OpenedFile* opened, Checked& checked) const {
    checked.read = true;
    LintResult result = lint_description(text, options);
    if (opened != nullptr && (settings_.fix || settings_.diff)) {
        result = fix(options.shown_name, *opened, result, options, checked);
    }
    if (!settings_.diff) {
        report(result, text, checked);
    }
    checked.rows.push_back(row_of(result));
}

ReportRow SubmissionCheck::row_of(const LintResult& result) const {
    const FileVerdict& verdict = result.verdict;
    ReportRow row;
    row.path = verdict.file;
    row.errors = verdict.errors;
    row.warnings = verdict.warnings;
    if (verdict.stamped) {
        row.verdict = verdict.stamp_verifies ? RowVerdict::stamped : RowVerdict::stamp_fails;
        row.verification_id = verdict.verification_id;
    } else if (verdict.errors > 0) {
        row.verdict = RowVerdict::fail;
    } else {
        row.verdict = settings_.require_stamp ? RowVerdict::unstamped : RowVerdict::pass;
    }
    const auto first_error =
        std::find_if(result.findings.begin(), result.findings.end(),
                     [](const LintFinding& f) { return f.severity == Severity::error; });
    if (first_error != result.findings.end()) {
        row.first_error_code = first_error->code;
        row.first_error_line = first_error->line;
    }
    return row;
}

// Applies the safe fixes; gives what remains to report.
LintResult SubmissionCheck::fix(const std::string& path, OpenedFile& opened, LintResult before,
                                const LintOptions& options, Checked& checked) const {
    if (before.stamped) {
        note(checked, path + ": carries a stamp, so it is not changed");
        return before;
    }
    const std::optional<std::uint64_t> size = opened.file->size();
    if (!size || *size > kMaxFixedFileBytes) {
        note(checked, path + ": too large to fix");
        return before;
    }
    std::string original(static_cast<std::size_t>(*size), '\0');
    if (!opened.file->read_at(0, original).ok()) {
        note(checked, path + ": cannot be read again to fix it");
        return before;
    }
    FixRequest request;
    request.lines_to_empty = before.lines_to_empty;
    const FixResult fixed = fix_description(original, request);
    if (!fixed.changed()) {
        return before;
    }
    LintResult after = lint_description(read_description(fixed.bytes), options);
    if (after.verdict.errors > before.verdict.errors) {
        note(checked, path + ": the fixes would leave more errors than before; not written");
        return before;
    }
    if (settings_.diff) {
        checked.out += unified_diff(path, original, fixed.bytes);
        return before;
    }
    const GuardedWrite write =
        rewrite_file({system_, path, *opened.file, opened.write_access}, original, fixed.bytes);
    if (write.state != WriteState::written) {
        note(checked, path + ": could not write the fixes (" + write.reason + ")" +
                          (write.state == WriteState::unchanged ? ", the file is unchanged" : ""));
        return before;
    }
    for (const FixCount& count : fixed.applied) {
        note(checked, path + ": fixed: " + fix_report_line(count));
    }
    return after;
}

void SubmissionCheck::note(Checked& checked, const std::string& text) const {
    if (settings_.format == Format::text) {
        checked.out += printable_name(text) + "\n";
    } else {
        checked.err += "pdrlint: " + printable_name(text) + "\n";
    }
}

void SubmissionCheck::report(const LintResult& result, const DescriptionText& text,
                             Checked& checked) const {
    switch (settings_.format) {
        case Format::text:
            for (const LintFinding& finding : result.findings) {
                append_text_finding(checked.out, finding, settings_.color);
            }
            append_text_closing(checked.out, result.verdict, settings_.color);
            break;
        case Format::json:
            for (const LintFinding& finding : result.findings) {
                append_json_finding(checked.out, finding);
            }
            append_json_summary(checked.out, result.verdict);
            break;
        case Format::sarif:
            checked.sarif.push_back({result.findings, lines_of(text)});
            break;
    }
}

}  // namespace pdrchk::lint
