#include "lint/description_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "format/utf8.h"
#include "layout/layout.h"

namespace pdrchk::lint {
namespace {

constexpr std::size_t kReadBlock = 16 * 1024;

// Hands out a source's bytes one block at a time.
class Source {
  public:
    virtual ~Source() = default;
    // The next bytes, empty at the end; nothing when the read failed.
    virtual std::optional<std::string_view> next() = 0;
};

class FileSource final : public Source {
  public:
    explicit FileSource(HeldFile& file) : file_(file) {}
    std::optional<std::string_view> next() override {
        const std::optional<std::size_t> got = file_.read(buffer_);
        if (!got) {
            return std::nullopt;
        }
        return std::string_view(buffer_.data(), *got);
    }

  private:
    HeldFile& file_;
    std::array<char, kReadBlock> buffer_;  // filled before it is read; zeroing it cost a memset
};

class BytesSource final : public Source {
  public:
    explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::string_view> next() override {
        const std::string_view block = bytes_.substr(0, kReadBlock);
        bytes_.remove_prefix(block.size());
        return block;
    }

  private:
    std::string_view bytes_;
};

// Splits the source into lines as pdrchk.exe does, keeping what the linter needs.
class Reader {
  public:
    explicit Reader(Source& source) : source_(source) {}

    DescriptionText read() {
        while (!text_.reading_stopped && !text_.unreadable && !done_) {
            if (!fill()) {
                break;
            }
            consume();
        }
        finish_line();
        return std::move(text_);
    }

  private:
    // False at the end of the data.
    bool fill() {
        if (!block_.empty()) {
            return true;
        }
        const std::optional<std::string_view> got = source_.next();
        if (!got) {
            text_.unreadable = true;
            return false;
        }
        block_ = *got;
        return !block_.empty();
    }

    void consume() {
        if (after_ctrl_z_) {
            consume_rest_after_ctrl_z();
            return;
        }
        if (pending_lf_) {
            pending_lf_ = false;
            if (block_.front() == kLf) {
                text_.held += kLf;
                block_.remove_prefix(1);
                return;
            }
        }
        const std::size_t stop = find_line_stop(block_);
        const std::string_view part = block_.substr(0, stop);
        if (!add_to_line(part)) {
            return;  // the reading stops here
        }
        block_.remove_prefix(part.size());
        if (stop == std::string_view::npos) {
            return;
        }
        const char c = block_.front();
        block_.remove_prefix(1);
        if (c == kCtrlZ) {
            finish_line();
            after_ctrl_z_ = true;
            consume_rest_after_ctrl_z();
            return;
        }
        if (!in_line_ && text_.lines.size() == kMaxReadLines) {
            stop_reading(true);  // the CR starts a line beyond the last one read
            return;
        }
        current_.has_line_end = true;
        text_.held += kCr;
        end_line();
        pending_lf_ = true;
        if (!block_.empty() && block_.front() == kLf) {
            text_.held += kLf;
            block_.remove_prefix(1);
            pending_lf_ = false;
        }
    }

    // Behind the first Ctrl-Z only the presence of data matters; once it is known, reading
    // stops.
    void consume_rest_after_ctrl_z() {
        if (block_.find_first_not_of(kCtrlZ) != std::string_view::npos) {
            text_.data_after_ctrl_z = true;
            done_ = true;
        }
        block_ = {};
    }

    // Adds bytes to the line being read; false when they end the reading.
    bool add_to_line(std::string_view part) {
        if (part.empty()) {
            return true;
        }
        if (!in_line_) {
            if (text_.lines.size() == kMaxReadLines) {
                return stop_reading(true);
            }
            in_line_ = true;
        }
        const std::size_t room = kHeldLineBytes - std::min(kHeldLineBytes, current_.length);
        text_.held.append(part.substr(0, room));
        current_.length += part.size();
        if (current_.length > kMaxScannedLineBytes) {
            return stop_reading(false);
        }
        return true;
    }

    bool stop_reading(bool because_of_more_lines) {
        text_.more_lines = text_.more_lines || because_of_more_lines;
        text_.reading_stopped = true;
        block_ = {};
        return false;
    }

    // A CR was met: the line it ends exists even when empty.
    void end_line() {
        text_.lines.push_back(current_);
        current_ = {};
        in_line_ = false;
    }

    // The end of the data or a Ctrl-Z ends a line that has bytes.
    void finish_line() {
        if (in_line_) {
            text_.lines.push_back(current_);
            current_ = {};
            in_line_ = false;
        }
    }

    Source& source_;
    std::string_view block_;
    DescriptionText text_;
    LineInfo current_;
    bool in_line_ = false;
    bool pending_lf_ = false;
    bool after_ctrl_z_ = false;
    bool done_ = false;
};

}  // namespace

DescriptionText read_description(HeldFile& file) {
    FileSource source(file);
    return Reader(source).read();
}

DescriptionText read_description(std::string_view bytes) {
    BytesSource source(bytes);
    return Reader(source).read();
}

LineStore lines_of(const DescriptionText& text) {
    LineStore store;
    std::string_view held = text.held;
    for (std::size_t n = 0; n < text.lines.size(); ++n) {
        const std::size_t cr = held.find(kCr);
        const std::string_view line = held.substr(0, cr);
        store.append(line);
        held.remove_prefix(line.size());
        if (!held.empty() && held.front() == kCr) {
            held.remove_prefix(1);
            if (!held.empty() && held.front() == kLf) {
                held.remove_prefix(1);
            }
        }
    }
    return store;
}

std::optional<std::size_t> MemoryFile::read(std::span<char> buffer) {
    const std::size_t count = std::min(buffer.size(), bytes_.size() - at_);
    std::memcpy(buffer.data(), bytes_.data() + at_, count);
    at_ += count;
    return count;
}

IoStatus MemoryFile::read_at(std::uint64_t offset, std::span<char> buffer) {
    if (offset + buffer.size() > bytes_.size()) {
        return IoStatus::failure("unexpected end of file");
    }
    std::memcpy(buffer.data(), bytes_.data() + offset, buffer.size());
    return IoStatus::success();
}

IoStatus MemoryFile::write_at(std::uint64_t, std::span<const char>) {
    return IoStatus::failure("Bad file descriptor");
}

IoStatus MemoryFile::truncate(std::uint64_t) {
    return IoStatus::failure("Bad file descriptor");
}

}  // namespace pdrchk::lint
