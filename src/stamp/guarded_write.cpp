#include "stamp/guarded_write.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "checks/messages.h"
#include "platform/system.h"
#include "stamp/stamp_format.h"

namespace pdrchk {
namespace {

// Tails behind an early Ctrl-Z are scanned and copied through a buffer of this size.
constexpr std::size_t kCopyBlock = 64 * 1024;
constexpr std::string_view kReasonAttributes =
    "the stamped copy cannot keep its extended attributes: ";

GuardedWrite refused(std::string reason) {
    return {WriteState::unchanged, std::move(reason)};
}

GuardedWrite refused(std::string_view reason, const IoStatus& status) {
    return refused(std::string(reason) + status.reason());
}

std::size_t block_size(std::uint64_t from, std::uint64_t to) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBlock, to - from));
}

// Is there anything but Ctrl-Z bytes from `from` to `size`?
std::optional<bool> holds_data(HeldFile& file, std::uint64_t from, std::uint64_t size,
                               IoStatus& status) {
    std::vector<char> block(block_size(from, size));
    for (std::uint64_t at = from; at < size;) {
        const std::span<char> bytes(block.data(), block_size(at, size));
        status = file.read_at(at, bytes);
        if (!status.ok()) {
            return std::nullopt;
        }
        if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return c != kCtrlZ; })) {
            return true;
        }
        at += bytes.size();
    }
    return false;
}

// Another program may have edited, truncated or replaced the file since it was read: the
// stamp must only ever go behind the very bytes that passed the check.
std::optional<GuardedWrite> check_unchanged(const WriteTarget& target, std::string_view checked) {
    const std::optional<FileFacts> facts = target.file.facts();
    const std::optional<FileId> now = target.system.file_id(target.description_path);
    if (!facts || !now || *now != facts->id) {
        return refused(std::string(msg::kReasonChanged));
    }
    std::string current(checked.size(), '\0');
    const IoStatus status = target.file.read_at(0, current);
    if (!status.ok() || current != checked) {
        return refused(std::string(msg::kReasonChanged));
    }
    return std::nullopt;
}

// The text is followed by Ctrl-Z bytes only (or by nothing): the stamp goes over them in one
// write, and a failure puts back what stood there.
GuardedWrite overwrite_tail(HeldFile& file, std::uint64_t at, std::uint64_t size,
                            const std::string& stamp) {
    std::string saved(static_cast<std::size_t>(std::min<std::uint64_t>(stamp.size(), size - at)),
                      '\0');
    IoStatus status = file.read_at(at, saved);
    if (!status.ok()) {
        return refused(status.reason());
    }
    status = file.write_at(at, stamp);
    if (status.ok()) {
        status = file.sync();
    }
    if (status.ok()) {
        return {WriteState::written, {}};
    }
    const bool undone =
        file.write_at(at, saved).ok() && file.truncate(size).ok() && file.sync().ok();
    return {undone ? WriteState::unchanged : WriteState::not_undone, status.reason()};
}

IoStatus copy_range(HeldFile& from, std::uint64_t start, std::uint64_t end, Replacement& to) {
    std::vector<char> block(block_size(start, end));
    for (std::uint64_t at = start; at < end;) {
        const std::span<char> bytes(block.data(), block_size(at, end));
        IoStatus status = from.read_at(at, bytes);
        if (status.ok()) {
            status = to.append(bytes);
        }
        if (!status.ok()) {
            return status;
        }
        at += bytes.size();
    }
    return IoStatus::success();
}

// Does the held file still begin with the checked bytes, at the length it had?
bool holds_checked_bytes(HeldFile& file, std::string_view checked, std::uint64_t size) {
    std::string current(checked.size(), '\0');
    return file.size() == size && file.read_at(0, current).ok() && current == checked;
}

// Flushes a copy whose bytes are all appended (unless `status` says otherwise) and renames it
// over the original, which is compared with the checked bytes once more, under the lock, right
// before (and where the system can, right after) the rename; until the rename the original is
// untouched.
GuardedWrite finish_copy(const WriteTarget& target, Replacement& copy, IoStatus status,
                         std::string_view checked, std::uint64_t size) {
    if (status.ok()) {
        status = copy.sync();
    }
    if (!status.ok()) {
        return refused(status.reason());
    }
    if (std::optional<GuardedWrite> changed = check_unchanged(target, checked)) {
        return *changed;
    }
    bool changed = false;
    status = copy.commit_unless_changed(
        [&] { return holds_checked_bytes(target.file, checked, size); }, changed);
    if (changed && !copy.kept_aside().empty()) {
        return {WriteState::not_undone, std::string(msg::kReasonChanged) +
                                            std::string(msg::kReasonChangedKeptAside) +
                                            copy.kept_aside()};
    }
    if (changed) {
        return refused(std::string(msg::kReasonChanged));
    }
    if (!status.ok()) {
        return refused(msg::kReasonNoRename, status);
    }
    status = copy.sync_folder();
    if (!status.ok()) {
        return {WriteState::not_safe, std::string(msg::kReasonFolderSync) + status.reason()};
    }
    return {WriteState::written, {}};
}

std::string_view copy_refusal(ReplacementFault fault) {
    switch (fault) {
        case ReplacementFault::cannot_keep_owner:
            return msg::kReasonOwner;
        case ReplacementFault::cannot_keep_attributes:
            return kReasonAttributes;
        default:
            return msg::kReasonNoCopy;
    }
}

// Builds a new file beside the original with the bytes that `fill` appends, flushes it and
// renames it over the original. Until the rename the original is untouched; a failure before it
// only removes the copy.
GuardedWrite write_through_copy(const WriteTarget& target, std::string_view checked,
                                std::uint64_t size,
                                const std::function<IoStatus(Replacement&)>& fill) {
    OpenedReplacement opened = target.file.start_replacement();
    if (!opened.replacement) {
        return refused(copy_refusal(opened.fault), opened.status);
    }
    return finish_copy(target, *opened.replacement, fill(*opened.replacement), checked, size);
}

// Data stands behind an early Ctrl-Z: the stamped file is the text, the stamp and the data.
GuardedWrite replace_with_stamped_copy(const WriteTarget& target, std::string_view checked,
                                       std::uint64_t at, std::uint64_t size,
                                       const std::string& stamp) {
    return write_through_copy(target, checked, size, [&](Replacement& copy) {
        IoStatus status = copy_range(target.file, 0, at, copy);
        if (status.ok()) {
            status = copy.append(stamp);
        }
        if (status.ok()) {
            status = copy_range(target.file, at, size, copy);
        }
        return status;
    });
}

// What refuses any write into the held file: a handle that cannot write, a file changed since
// it was read, a file that nobody may write (root would be let through by the system).
std::optional<GuardedWrite> refusal(const WriteTarget& target, std::string_view checked_bytes) {
    if (!target.write_access.ok()) {
        return refused(target.write_access.reason());
    }
    if (std::optional<GuardedWrite> changed = check_unchanged(target, checked_bytes)) {
        return changed;
    }
    const std::optional<FileFacts> facts = target.file.facts();
    if (facts && facts->read_only) {
        return refused(std::string(msg::kReasonReadOnly));
    }
    return std::nullopt;
}

bool has_other_links(HeldFile& file) {
    const std::optional<FileFacts> facts = file.facts();
    return facts && facts->link_count > 1;
}

}  // namespace

std::string stamp_block(std::string_view verification_id) {
    std::string block;
    for (const std::string_view part :
         {kMargin, kStampHeading, kStampGap, verification_id, kLineEnd, kMargin, kStampCreditLine,
          kLineEnd, kMargin, kStampOwnerLine, kLineEnd}) {
        block += part;
    }
    return block;
}

GuardedWrite append_stamp(const WriteTarget& target, const LineStore& lines,
                          std::string_view verification_id) {
    if (std::optional<GuardedWrite> refused_write = refusal(target, lines.checked_bytes())) {
        return *refused_write;
    }
    HeldFile& file = target.file;
    const TextExtent& extent = lines.extent();
    const std::optional<std::uint64_t> size = file.size();
    if (!size) {
        return refused(std::string(msg::kReasonNoLength));
    }
    if (*size < extent.text_end) {
        return refused(std::string(msg::kReasonChanged));
    }
    if (*size - extent.text_end > kMaxKeptTail) {
        return refused(std::string(msg::kReasonTailTooLarge));
    }
    std::string stamp = extent.ends_with_line_end ? std::string() : std::string(kLineEnd);
    stamp += stamp_block(verification_id);

    IoStatus status = IoStatus::success();
    const std::optional<bool> data_behind = holds_data(file, extent.text_end, *size, status);
    if (!data_behind) {
        return refused(status.reason());
    }
    if (!*data_behind) {
        return overwrite_tail(file, extent.text_end, *size, stamp);
    }
    if (has_other_links(file)) {
        // Renaming a copy over one name would cut it off from the file's other names.
        return refused(std::string(msg::kReasonHardLinks));
    }
    return replace_with_stamped_copy(target, lines.checked_bytes(), extent.text_end, *size, stamp);
}

GuardedWrite rewrite_file(const WriteTarget& target, std::string_view checked_bytes,
                          std::string_view new_bytes) {
    if (std::optional<GuardedWrite> refused_write = refusal(target, checked_bytes)) {
        return *refused_write;
    }
    if (target.file.size() != checked_bytes.size()) {
        return refused(std::string(msg::kReasonChanged));
    }
    if (has_other_links(target.file)) {
        return refused(std::string(msg::kReasonHardLinks));
    }
    return write_through_copy(target, checked_bytes, checked_bytes.size(),
                              [&](Replacement& copy) { return copy.append(new_bytes); });
}

}  // namespace pdrchk
