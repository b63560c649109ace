// A description as the linter reads it: at most 308 lines, each held up to a bound, so time and
// memory stay small whatever the file holds. A CR ends a line (an LF right after it belongs to
// it) and a Ctrl-Z ends the text, as for pdrchk.exe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/line_store.h"
#include "platform/system.h"

namespace pdrchk::lint {

// One more line than a description may have: enough to know that it has too many.
inline constexpr std::size_t kMaxReadLines = 308;
// Bytes of each line that are kept: all of a line that may pass, and enough of a longer one to
// tell the author why it is long.
inline constexpr std::size_t kHeldLineBytes = 300;
// A line longer than this ends the reading: the rest of the file is not looked at.
inline constexpr std::size_t kMaxScannedLineBytes = 64 * 1024;

struct LineInfo {
    std::size_t length = 0;     // the line's whole length in bytes, without its line end
    bool has_line_end = false;  // ended by a CR (or CR LF)
};

struct DescriptionText {
    // The held lines, each with its own line end: what pdrchk.exe would read, a line longer
    // than kHeldLineBytes cut short (it fails the length test all the same).
    std::string held;
    std::vector<LineInfo> lines;
    bool more_lines = false;         // a line beyond kMaxReadLines exists
    bool reading_stopped = false;    // a line over kMaxScannedLineBytes ended the reading
    bool data_after_ctrl_z = false;  // anything but Ctrl-Z bytes follows the first Ctrl-Z
    bool unreadable = false;
};

// Reads the held file from its start.
DescriptionText read_description(HeldFile& file);
// The same for bytes already in memory (an archive's entry, standard input).
DescriptionText read_description(std::string_view bytes);

// The held lines as a line store, every line kept whatever it breaks.
LineStore lines_of(const DescriptionText& text);

// A HeldFile over bytes in memory, for running pdrchk.exe's own checks on them.
class MemoryFile final : public HeldFile {
  public:
    explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
    bool lock(LockKind, std::chrono::milliseconds) override { return true; }
    std::optional<FileFacts> facts() override { return std::nullopt; }
    std::optional<std::size_t> read(std::span<char> buffer) override;
    std::optional<std::uint64_t> size() override { return bytes_.size(); }
    IoStatus read_at(std::uint64_t offset, std::span<char> buffer) override;
    IoStatus write_at(std::uint64_t, std::span<const char>) override;
    IoStatus truncate(std::uint64_t) override;
    IoStatus sync() override { return IoStatus::success(); }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace pdrchk::lint
