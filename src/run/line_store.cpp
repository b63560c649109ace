#include "run/line_store.h"

#include <array>
#include <memory>

#include "format/stamp_format.h"
#include "platform/system.h"
#include "run/messages.h"

namespace pdrchk {
namespace {

constexpr int kEndOfData = -1;
constexpr std::size_t kReadBlock = 4 * 1024;

// Reads a file byte by byte through a block buffer, keeping the file offset and the last two
// bytes taken, which tell whether the text ends with a line end.
class ByteReader {
  public:
    explicit ByteReader(InputFile& file) : file_(file) {}

    // The next byte (0 to 255) without taking it, or kEndOfData; nothing when a read failed.
    std::optional<int> peek() {
        if (position_ == filled_ && !refill()) {
            return std::nullopt;
        }
        if (position_ == filled_) {
            return kEndOfData;
        }
        return static_cast<unsigned char>(buffer_[position_]);
    }

    void take() {
        previous_ = last_;
        last_ = buffer_[position_];
        ++position_;
        ++offset_;
    }

    std::uint64_t offset() const { return offset_; }
    bool taken_ends_with_line_end() const {
        return offset_ > 0 && (last_ == kCr || (offset_ > 1 && previous_ == kCr && last_ == kLf));
    }

  private:
    bool refill() {
        const std::optional<std::size_t> got = file_.read(buffer_);
        if (!got) {
            return false;
        }
        filled_ = *got;
        position_ = 0;
        return true;
    }

    InputFile& file_;
    std::array<char, kReadBlock> buffer_{};
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t offset_ = 0;
    char last_ = 0;
    char previous_ = 0;
};

enum class LineRead { complete, too_long, read_failed };

// Reads one line without its line end. A CR ends the line, and an LF right after it belongs to
// that line end; a Ctrl-Z or the end of the data ends it too and is not taken. Stops holding the
// line once it is too long to pass, so a file without any CR costs no more than a short one.
LineRead read_line(ByteReader& reader, std::string& line) {
    for (;;) {
        const std::optional<int> next = reader.peek();
        if (!next) {
            return LineRead::read_failed;
        }
        if (*next == kEndOfData || *next == kCtrlZ) {
            return LineRead::complete;
        }
        reader.take();
        if (*next == kCr) {
            const std::optional<int> after = reader.peek();
            if (!after) {
                return LineRead::read_failed;
            }
            if (*after == kLf) {
                reader.take();
            }
            return LineRead::complete;
        }
        line.push_back(static_cast<char>(*next));
        if (line.size() > kMaxLineLength) {
            return LineRead::too_long;
        }
    }
}

bool has_margin(std::string_view line) {
    return line.starts_with(kMargin);
}

Ending not_found() {
    return fatal({std::string(msg::kNotFound)});
}

}  // namespace

Ending too_many_lines(const std::string& description_path, std::int16_t max_file_lines) {
    return fatal({std::string(msg::kTooLongFound) + description_path +
                      numbered(msg::kTooLongAtLine, max_file_lines + 1),
                  std::string(msg::kTooLongRule)});
}

std::optional<Ending> load_lines(System& system, const std::string& description_path,
                                 std::int16_t max_file_lines, LineStore& store) {
    const std::unique_ptr<InputFile> file = system.open_for_reading(description_path);
    if (!file) {
        return not_found();
    }
    ByteReader reader(*file);
    for (std::int16_t line_count = 1;; ++line_count) {
        const std::optional<int> next = reader.peek();
        if (!next) {
            return not_found();
        }
        if (*next == kEndOfData || *next == kCtrlZ) {
            break;
        }
        // A line exists: the capacity is tested before it is read, so even an empty 308th line
        // is refused.
        if (line_count > max_file_lines) {
            return too_many_lines(description_path, max_file_lines);
        }
        std::string line;
        const LineRead read = read_line(reader, line);
        if (read == LineRead::read_failed) {
            return not_found();
        }
        if (read == LineRead::too_long) {
            return fatal({numbered(msg::kLineTooLong, line_count)});
        }
        if (!line.empty() && !has_margin(line)) {
            return fatal({std::string(msg::kBadMargin), std::string(msg::kBadMarginRule)});
        }
        store.append(std::move(line));
    }
    store.set_extent({reader.offset(), reader.taken_ends_with_line_end()});
    return std::nullopt;
}

}  // namespace pdrchk
