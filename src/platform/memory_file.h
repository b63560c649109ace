// A HeldFile over bytes in memory: an archive's entry, standard input, a fixed text checked
// again, and the tests. It can be read but not written.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace pdrchk {

// Keeps a view, not a copy: whoever makes one must keep the bytes alive and unchanged for as long
// as it is used.
class MemoryFile final : public HeldFile {
  public:
    explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
    // Succeeds at once, as no other process can hold these bytes.
    bool lock(LockKind, std::chrono::milliseconds) override { return true; }
    std::optional<FileFacts> facts() override { return std::nullopt; }
    std::optional<std::size_t> read(std::span<char> buffer) override {
        // at_ never passes the end, so the subtraction cannot wrap. Ten bytes read through a
        // buffer of four give 4, 4, 2, then 0 for the end.
        const std::size_t count = std::min(buffer.size(), bytes_.size() - at_);
        std::memcpy(buffer.data(), bytes_.data() + at_, count);
        at_ += count;
        return count;
    }
    std::optional<std::uint64_t> size() override { return bytes_.size(); }
    IoStatus read_at(std::uint64_t offset, std::span<char> buffer) override {
        // Tested in two steps because offset + buffer.size() could overflow. Of ten bytes, offset
        // 8 with a buffer of 3 fails, since only 2 remain. The position of read() is not moved.
        if (offset > bytes_.size() || buffer.size() > bytes_.size() - offset) {
            return IoStatus::failure(std::string(kEndOfData));
        }
        std::memcpy(buffer.data(), bytes_.data() + offset, buffer.size());
        return IoStatus::success();
    }
    IoStatus write_at(std::uint64_t, std::span<const char>) override {
        return IoStatus::failure(std::string(kNotWritable));
    }
    IoStatus truncate(std::uint64_t) override {
        return IoStatus::failure(std::string(kNotWritable));
    }
    IoStatus sync() override { return IoStatus::success(); }

  private:
    static constexpr std::string_view kEndOfData = "unexpected end of file";
    static constexpr std::string_view kNotWritable = "Bad file descriptor";

    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace pdrchk
