#include "layout/line_store.h"

#include <array>

#include "platform/system.h"

namespace pdrchk {
namespace {

constexpr std::size_t kReadBlock = 4 * 1024;

// Reads a file through a block buffer, keeping the file offset and the last two bytes taken,
// which tell whether the text ends with a line end. The bytes taken are kept in the store a
// block at a time, when the buffer is refilled, and the rest by keep_taken() at the end.
class ByteReader {
  public:
    ByteReader(HeldFile& file, LineStore& store) : file_(file), store_(store) {}

    // The buffered bytes not taken yet, refilled when there are none; empty at the end of the
    // data, nothing when a read failed. Valid until the next call.
    std::optional<std::string_view> available() {
        if (position_ == filled_) {
            keep_taken();
            const std::optional<std::size_t> got = file_.read(buffer_);
            if (!got) {
                return std::nullopt;
            }
            filled_ = *got;
            position_ = 0;
        }
        return std::string_view(buffer_.data() + position_, filled_ - position_);
    }

    void take(std::size_t count) {
        if (count == 0) {
            return;
        }
        previous_ = count >= 2 ? buffer_[position_ + count - 2] : last_;
        last_ = buffer_[position_ + count - 1];
        position_ += count;
        offset_ += count;
    }

    // Hands the bytes taken since the last refill to the store.
    void keep_taken() {
        store_.record_checked(std::string_view(buffer_.data(), position_));
        position_ = 0;
        filled_ = 0;
    }

    std::uint64_t offset() const { return offset_; }
    bool taken_ends_with_line_end() const {
        return offset_ > 0 && (last_ == kCr || (offset_ > 1 && previous_ == kCr && last_ == kLf));
    }

  private:
    HeldFile& file_;
    LineStore& store_;  // keeps every byte taken, for the check before the stamp is written
    std::array<char, kReadBlock> buffer_{};
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t offset_ = 0;
    char last_ = 0;
    char previous_ = 0;
};

enum class LineRead { complete, too_long, read_failed };

// Reads one line without its line end. A CR ends the line, and an LF right after it belongs to
// that line end; a Ctrl-Z or the end of the data ends it too and is not taken. Stops as soon as
// the line is too long to pass, so a file without any CR costs no more than a short one.
LineRead read_line(ByteReader& reader, std::string& line) {
    for (;;) {
        const std::optional<std::string_view> bytes = reader.available();
        if (!bytes) {
            return LineRead::read_failed;
        }
        if (bytes->empty()) {
            return LineRead::complete;
        }
        const std::size_t stop = find_line_stop(*bytes);
        const std::string_view part = bytes->substr(0, stop);
        const std::size_t room = kMaxLineLength + 1 - line.size();
        if (part.size() >= room) {
            line.append(part.substr(0, room));
            return LineRead::too_long;
        }
        line.append(part);
        reader.take(part.size());
        if (stop == std::string_view::npos) {
            continue;
        }
        if ((*bytes)[stop] == kCtrlZ) {
            return LineRead::complete;
        }
        reader.take(1);  // the CR
        const std::optional<std::string_view> after = reader.available();
        if (!after) {
            return LineRead::read_failed;
        }
        if (!after->empty() && after->front() == kLf) {
            reader.take(1);
        }
        return LineRead::complete;
    }
}

bool has_margin(std::string_view line) {
    return line.starts_with(kMargin);
}

std::int32_t first_non_space_column(std::string_view line) {
    const std::size_t at = line.find_first_not_of(' ');
    return static_cast<std::int32_t>((at == std::string_view::npos ? line.size() : at) + 1);
}

std::optional<LineFault> read_lines(ByteReader& reader, std::int32_t max_file_lines,
                                    LineStore& store) {
    store.reserve(static_cast<std::size_t>(max_file_lines),
                  static_cast<std::size_t>(max_file_lines) * kMaxLineLength);
    std::string line;
    for (std::int32_t line_number = 1;; ++line_number) {
        const std::optional<std::string_view> next = reader.available();
        if (!next) {
            return LineFault{LineFaultKind::unreadable, line_number};
        }
        if (next->empty() || next->front() == kCtrlZ) {
            break;  // no further line
        }
        // A line exists: the capacity is tested before it is read, so even an empty 308th line
        // is refused.
        if (line_number > max_file_lines) {
            return LineFault{LineFaultKind::too_many_lines, line_number, 1};
        }
        line.clear();
        const LineRead read = read_line(reader, line);
        if (read == LineRead::read_failed) {
            return LineFault{LineFaultKind::unreadable, line_number};
        }
        if (read == LineRead::too_long) {
            return LineFault{LineFaultKind::line_too_long, line_number,
                             static_cast<std::int32_t>(kMaxLineLength + 1)};
        }
        if (!line.empty() && !has_margin(line)) {
            return LineFault{LineFaultKind::bad_margin, line_number, first_non_space_column(line)};
        }
        store.append(line);
    }
    return std::nullopt;
}

}  // namespace

std::optional<LineFault> load_lines(HeldFile& file, std::int32_t max_file_lines, LineStore& store) {
    ByteReader reader(file, store);
    std::optional<LineFault> fault = read_lines(reader, max_file_lines, store);
    reader.keep_taken();
    if (!fault) {
        store.set_extent({reader.offset(), reader.taken_ends_with_line_end()});
    }
    return fault;
}

}  // namespace pdrchk
