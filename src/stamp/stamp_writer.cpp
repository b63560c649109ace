#include "stamp/stamp_writer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "format/stamp_format.h"
#include "platform/system.h"
#include "run/console.h"  // kLineEnd

namespace pdrchk {
namespace {

// Tails behind an early Ctrl-Z may be large: they are moved through a buffer of this size.
constexpr std::size_t kCopyBlock = 64 * 1024;

bool holds_marker(std::string_view line) {
    return line.find(kStampHeading) != std::string_view::npos ||
           line.find(kCreditMarker) != std::string_view::npos ||
           line.find(kOwnerMarker) != std::string_view::npos;
}

StampWrite failed(const IoStatus& status, bool file_unchanged) {
    return {false, file_unchanged, status.reason()};
}

// Is there anything but Ctrl-Z bytes from `from` to `size`?
std::optional<bool> holds_data(UpdateFile& file, std::uint64_t from, std::uint64_t size,
                               IoStatus& status) {
    std::vector<char> block(
        static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBlock, size - from)));
    for (std::uint64_t at = from; at < size;) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - at));
        status = file.read_at(at, std::span(block.data(), count));
        if (!status.ok()) {
            return std::nullopt;
        }
        if (std::any_of(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count),
                        [](char c) { return c != kCtrlZ; })) {
            return true;
        }
        at += count;
    }
    return false;
}

// The file's former bytes from `from` up to its former end `size` stand `shift` bytes further
// on. Moves them back into place and cuts the file to its former length.
bool shift_tail_back(UpdateFile& file, std::uint64_t from, std::uint64_t size,
                     std::uint64_t shift) {
    std::vector<char> block(kCopyBlock);
    for (std::uint64_t at = from; at < size;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBlock, size - at));
        const std::span<char> bytes(block.data(), count);
        if (!file.read_at(at + shift, bytes).ok() || !file.write_at(at, bytes).ok()) {
            return false;
        }
        at += count;
    }
    return file.truncate(size).ok() && file.sync().ok();
}

// The text is followed by Ctrl-Z bytes only (or by nothing): the stamp goes over them.
StampWrite overwrite_tail(UpdateFile& file, std::uint64_t at, std::uint64_t size,
                          const std::string& stamp) {
    std::string saved(static_cast<std::size_t>(std::min<std::uint64_t>(stamp.size(), size - at)),
                      '\0');
    IoStatus status = file.read_at(at, saved);
    if (!status.ok()) {
        return failed(status, true);
    }
    status = file.write_at(at, stamp);
    if (status.ok()) {
        status = file.sync();
    }
    if (status.ok()) {
        return {true, true, {}};
    }
    const bool undone =
        file.write_at(at, saved).ok() && file.truncate(size).ok() && file.sync().ok();
    return failed(status, undone);
}

// Data stands behind an early Ctrl-Z: it is moved up by the stamp's length, last block first,
// and the stamp goes into the gap. On a failure the tail is moved back.
StampWrite insert_before_tail(UpdateFile& file, std::uint64_t at, std::uint64_t size,
                              const std::string& stamp) {
    const std::uint64_t shift = stamp.size();
    std::vector<char> block(kCopyBlock);
    for (std::uint64_t end = size; end > at;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBlock, end - at));
        const std::uint64_t start = end - count;
        const std::span<char> bytes(block.data(), count);
        IoStatus status = file.read_at(start, bytes);
        if (!status.ok()) {
            return failed(status, shift_tail_back(file, end, size, shift));
        }
        status = file.write_at(start + shift, bytes);
        if (!status.ok()) {
            // The block's own place may have been partly overwritten: put it back first.
            const bool undone =
                file.write_at(start, bytes).ok() && shift_tail_back(file, end, size, shift);
            return failed(status, undone);
        }
        end = start;
    }
    IoStatus status = file.write_at(at, stamp);
    if (status.ok()) {
        status = file.sync();
    }
    if (status.ok()) {
        return {true, true, {}};
    }
    return failed(status, shift_tail_back(file, at, size, shift));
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

bool scan_for_prior_stamp(RunState& state) {
    const std::int16_t line_count = state.lines.line_count();
    for (; state.walk.cursor < line_count; ++state.walk.cursor) {
        if (holds_marker(state.lines.line_at(state.walk.cursor))) {
            return true;
        }
    }
    return false;
}

StampWrite append_stamp(System& system, const std::string& description_path,
                        const TextExtent& extent, std::string_view verification_id) {
    OpenedUpdateFile opened = system.open_for_update(description_path);
    if (!opened.file) {
        return failed(opened.status, true);
    }
    UpdateFile& file = *opened.file;
    const std::optional<std::uint64_t> size = file.size();
    if (!size) {
        return failed(IoStatus::failure("its length cannot be read"), true);
    }
    if (*size < extent.text_end) {
        return failed(IoStatus::failure("it was changed during the check"), true);
    }
    std::string stamp = extent.ends_with_line_end ? std::string() : std::string(kLineEnd);
    stamp += stamp_block(verification_id);

    IoStatus status = IoStatus::success();
    const std::optional<bool> data_behind = holds_data(file, extent.text_end, *size, status);
    if (!data_behind) {
        return failed(status, true);
    }
    return *data_behind ? insert_before_tail(file, extent.text_end, *size, stamp)
                        : overwrite_tail(file, extent.text_end, *size, stamp);
}

}  // namespace pdrchk
