/*
 * Opens, locks, reads and lints one description, and on request passes the result to the fixer,
 * which either rewrites the file or only draws up a diff. Trouble up to the first read ends the
 * run with a fate and a reason; after that the fate stays linted, and trouble with the fixes
 * becomes a note. One open handle, locked once, serves the lint, the second read and the rewrite.
 */
#include "lint/lint_file.h"

#include "checks/field_table.h"
#include "format/unified_diff.h"
#include "lint/fixes.h"
#include "platform/system.h"
#include "stamp/guarded_write.h"

namespace pdrchk::lint {
namespace {

FileOutcome failed(FileFate fate, std::string reason) {
    FileOutcome outcome;
    outcome.fate = fate;
    outcome.reason = std::move(reason);
    return outcome;
}

// Applies the safe fixes; gives what remains to report.
LintResult fix(System& system, const FileRequest& request, OpenedFile& opened, LintResult before,
               FileOutcome& outcome) {
    const std::string& path = request.path;
    // A stamped file keeps its bytes and gets no diff either: the note is all that comes of the
    // request.
    if (before.stamped) {
        outcome.notes.push_back(stamped_not_fixed_note(path));
        return before;
    }
    // The size is checked before the buffer is allocated, which bounds it to 1048576 bytes, a file
    // of exactly that size included. An unknown size ends here too.
    const std::optional<std::uint64_t> size = opened.file->size();
    if (!size || *size > kMaxFixedFileBytes) {
        outcome.notes.push_back(path + ": too large to fix");
        return before;
    }
    // The fixer, the diff and the rewrite need the file's exact bytes, not the lines already
    // loaded.
    std::string original(static_cast<std::size_t>(*size), '\0');
    if (!opened.file->read_at(0, original).ok()) {
        outcome.notes.push_back(path + ": cannot be read again to fix it");
        return before;
    }
    const LintOptions options{path, request.neighbours, request.own_name, request.keep_values};
    std::optional<ChosenFix> chosen = choose_fix(original, before, options);
    // A refusal does not end the run: if the fix still changed something, it goes on beside the
    // note.
    if (chosen && chosen->refusal) {
        outcome.notes.push_back(path + ": " + *chosen->refusal);
    }
    if (!chosen || !chosen->settled.fix.changed()) {
        return before;
    }
    SettledFix& settled = chosen->settled;
    const FixResult& fixed = settled.fix;
    // A reference into `chosen`, so the returns below need std::move to avoid a copy.
    LintResult& after = settled.after;
    if (request.fix == FixMode::diff) {
        outcome.diff = unified_diff(path, original, fixed.bytes);
        return std::move(after);
    }
    const GuardedWrite write =
        rewrite_file({system, path, *opened.file, opened.write_access}, original, fixed.bytes);
    // A fixed file whose folder could not be flushed is in place all the same: what remains to
    // report is what the fixed text holds.
    if (write.state == WriteState::not_safe) {
        outcome.notes.push_back(path + ": the fixes are written but not safe on disk (" +
                                write.reason + ")");
    } else if (write.state != WriteState::written) {
        // Neither written state was reached, so the findings from before the fix still stand. Only
        // WriteState::unchanged lets the note promise an untouched file.
        outcome.notes.push_back(
            path + ": could not write the fixes (" + write.reason + ")" +
            (write.state == WriteState::unchanged ? ", the file is unchanged" : ""));
        return before;
    }
    for (const FixCount& count : fixed.applied) {
        outcome.notes.push_back(fixed_note(path, count));
    }
    return std::move(after);
}

}  // namespace

FileOutcome lint_file(System& system, const FileRequest& request) {
    // A file to be written is opened by its path, so that the place it is written in is found
    // and checked once; one only read is opened through its held folder where there is one.
    const bool writing = request.fix == FixMode::write;
    OpenedFile opened = writing ? system.open_file(request.path, FileAccess::read_write)
                        : request.folder != nullptr
                            ? request.folder->open_file(request.own_name)
                            : system.open_file(request.path, FileAccess::read);
    if (!opened.file) {
        return failed(FileFate::cannot_open, opened.write_access.reason());
    }
    // A write request without write access is still linted, under a shared lock.
    const LockKind lock = request.fix == FixMode::write && opened.write_access.ok()
                              ? LockKind::exclusive
                              : LockKind::shared;
    if (!opened.file->lock(lock, request.lock_wait)) {
        return failed(FileFate::locked, "locked by another process");
    }
    FileOutcome outcome;
    outcome.text = load_lines_leniently(*opened.file, max_file_lines());
    if (outcome.text.unreadable) {
        return failed(FileFate::cannot_read, "cannot be read");
    }
    const LintOptions options{request.path, request.neighbours, request.own_name,
                              request.keep_values};
    outcome.result = lint_description(outcome.text, options);
    if (request.fix != FixMode::none) {
        // The old result is moved into the call, so fix() must use its `before` and touch only the
        // notes and the diff in `outcome`.
        outcome.result = fix(system, request, opened, std::move(outcome.result), outcome);
    }
    return outcome;
}

}  // namespace pdrchk::lint
