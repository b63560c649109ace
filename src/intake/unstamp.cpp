/*
 * Removes the stamp's lines from each path given in the settings and says on standard error what
 * became of it. A path is first resolved to a description, then opened, locked and read whole; the
 * new content is worked out in memory, and only then is the file rewritten. A file without a stamp
 * is left alone and counts as done, while a failure on one file turns the exit code to trouble
 * without stopping the rest.
 */
#include "intake/unstamp.h"

#include "checks/field_table.h"
#include "format/utf8.h"
#include "intake/intake_run.h"
#include "layout/line_store.h"
#include "platform/system.h"
#include "stamp/guarded_write.h"
#include "stamp/reverify.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

constexpr std::string_view kDescriptionName = "README.PDR";
// A file larger than this holds no description that a stamp could be taken from.
constexpr std::uint64_t kMaxUnstampedBytes = 1024 * 1024;
constexpr std::chrono::milliseconds kLockWait{200};

// Where the line ends: past its CR, or its CR LF.
std::uint64_t end_of_line(std::string_view bytes, const LineFacts& line) {
    // A line at offset 10 of length 5 that ends in CR LF gives 15, then 17 past both bytes. An LF
    // without a CR before it is not taken.
    std::uint64_t end = line.offset + line.length;
    if (line.has_line_end && end < bytes.size() && bytes[end] == '\r') {
        ++end;
        if (end < bytes.size() && bytes[end] == '\n') {
            ++end;
        }
    }
    return end;
}

std::string description_path(System& system, const std::string& path) {
    if (path.empty()) {
        return std::string(kDescriptionName);  // the current folder's
    }
    // A path that is no folder goes through as it stands, so a missing one is reported when it is
    // opened.
    if (system.path_kind(path) != PathKind::folder) {
        return path;
    }
    const std::string_view separators = system.path_style().separators;
    const bool ends_in_separator =
        !path.empty() && separators.find(path.back()) != std::string_view::npos;
    return path + (ends_in_separator ? "" : std::string(1, separators.front())) +
           std::string(kDescriptionName);
}

// What became of one file, said on standard error; false when it could not be done.
bool unstamp_file(System& system, const std::string& path) {
    const std::string shown = printable_name(path);
    // Opened for writing from the start, since the same open file is locked, read and handed to
    // rewrite_file.
    OpenedFile opened = system.open_file(path, FileAccess::read_write);
    if (!opened.file) {
        system.write_stderr("pdrlint: " + shown + ": " + opened.write_access.reason() + "\n");
        return false;
    }
    const std::optional<std::uint64_t> size = opened.file->size();
    // The size is checked before the buffer is allocated, so a huge file costs no memory.
    if (!opened.file->lock(LockKind::exclusive, kLockWait) || !size || *size > kMaxUnstampedBytes) {
        system.write_stderr("pdrlint: " + shown + ": cannot be read to remove its stamp\n");
        return false;
    }
    std::string original(static_cast<std::size_t>(*size), '\0');
    if (!opened.file->read_at(0, original).ok()) {
        system.write_stderr("pdrlint: " + shown + ": cannot be read to remove its stamp\n");
        return false;
    }
    const std::optional<std::string> unstamped = without_stamp(original);
    if (!unstamped) {
        system.write_stderr("pdrlint: " + shown + ": carries no stamp; nothing was changed\n");
        return true;
    }
    const GuardedWrite write =
        rewrite_file({system, path, *opened.file, opened.write_access}, original, *unstamped);
    if (write.state != WriteState::written) {
        system.write_stderr(
            "pdrlint: " + shown + ": could not remove the stamp (" + write.reason + ")" +
            (write.state == WriteState::unchanged ? ", the file is unchanged" : "") + "\n");
        return false;
    }
    system.write_stderr("pdrlint: " + shown +
                        ": the stamp's three lines are removed; pdrchk.exe can stamp it again\n");
    return true;
}

}  // namespace

std::optional<std::string> without_stamp(std::string_view bytes) {
    const LenientText text = load_lines_leniently(bytes, max_file_lines());
    const std::optional<FoundStamp> stamp = find_stamp(lines_of(text));
    if (!stamp || stamp->stamp_line_number < 1) {
        return std::nullopt;
    }
    const auto first = static_cast<std::size_t>(stamp->stamp_line_number - 1);
    const std::size_t last = first + static_cast<std::size_t>(kStampLineCount) - 1;
    // A stamp cut short by the end of the file counts as none, so nothing is removed.
    if (last >= text.lines.size()) {
        return std::nullopt;
    }
    // Offsets index the original bytes, so all outside the stamp is kept byte for byte.
    const auto start = static_cast<std::size_t>(text.lines[first].offset);
    const auto end = static_cast<std::size_t>(end_of_line(bytes, text.lines[last]));
    std::string kept(bytes.substr(0, start));
    kept += bytes.substr(end);
    return kept;
}

int run_unstamp(System& system, const Settings& settings) {
    bool all_done = true;
    for (const std::string& path : settings.paths) {
        // The call stands left of && so that it still runs after an earlier file failed.
        all_done = unstamp_file(system, description_path(system, path)) && all_done;
    }
    return all_done ? kExitClean : kExitTrouble;
}

}  // namespace pdrchk::lint
