// A HeldFile over bytes in memory: an archive's entry, standard input, a fixed text checked
// again, and the tests. It can be read but not written.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace pdrchk {

// Reads of bytes in memory as a handle reads a file, shared by MemoryFile and the stand-ins that
// may also be written: from a cursor that moves on, and at an offset that does not.
inline constexpr std::string_view kMemoryEndOfData = "unexpected end of file";

inline std::size_t read_at_cursor(std::string_view bytes, std::size_t& at, std::span<char> buffer) {
    // The bytes may have shrunk under the cursor (a truncate).
    const std::size_t left = at < bytes.size() ? bytes.size() - at : 0;
    const std::size_t count = std::min(buffer.size(), left);
    if (count > 0) {
        std::memcpy(buffer.data(), bytes.data() + at, count);
        at += count;
    }
    return count;
}

inline IoStatus read_at_offset(std::string_view bytes, std::uint64_t offset,
                               std::span<char> buffer) {
    if (offset > bytes.size() || buffer.size() > bytes.size() - offset) {
        return IoStatus::failure(std::string(kMemoryEndOfData));
    }
    std::memcpy(buffer.data(), bytes.data() + offset, buffer.size());
    return IoStatus::success();
}

class MemoryFile final : public HeldFile {
  public:
    explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
    bool lock(LockKind, std::chrono::milliseconds) override { return true; }
    std::optional<FileFacts> facts() override { return std::nullopt; }
    std::optional<std::size_t> read(std::span<char> buffer) override {
        return read_at_cursor(bytes_, at_, buffer);
    }
    std::optional<std::uint64_t> size() override { return bytes_.size(); }
    IoStatus read_at(std::uint64_t offset, std::span<char> buffer) override {
        return read_at_offset(bytes_, offset, buffer);
    }
    IoStatus write_at(std::uint64_t, std::span<const char>) override {
        return IoStatus::failure(std::string(kNotWritable));
    }
    IoStatus truncate(std::uint64_t) override {
        return IoStatus::failure(std::string(kNotWritable));
    }
    IoStatus sync() override { return IoStatus::success(); }

  private:
    static constexpr std::string_view kNotWritable = "Bad file descriptor";

    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace pdrchk
