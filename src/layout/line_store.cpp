#include "layout/line_store.h"

#include <algorithm>
#include <array>

#include "platform/memory_file.h"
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

constexpr std::size_t kLenientReadBlock = 16 * 1024;

std::optional<LineFault> fault_of_line(std::string_view held_line, const LineFacts& facts,
                                       std::int32_t line_number, std::int32_t max_file_lines) {
    if (line_number > max_file_lines) {
        return LineFault{LineFaultKind::too_many_lines, line_number, 1};
    }
    if (facts.length > kMaxLineLength) {
        return LineFault{LineFaultKind::line_too_long, line_number,
                         static_cast<std::int32_t>(kMaxLineLength + 1)};
    }
    if (!held_line.empty() && !has_margin(held_line)) {
        return LineFault{LineFaultKind::bad_margin, line_number, first_non_space_column(held_line)};
    }
    return std::nullopt;
}

// Splits a file into lines as the strict reading does, but reads on past every fault,
// holding the bounded part of each line and the facts about the rest.
class LenientReader {
  public:
    LenientReader(HeldFile& file, std::int32_t max_file_lines, LineSplit split)
        : file_(file), max_file_lines_(max_file_lines), split_(split) {}

    LenientText read() {
        while (!text_.reading_stopped && !text_.unreadable && !done_) {
            if (!fill()) {
                break;
            }
            consume();
        }
        if (pending_lf_) {
            ++text_.line_ends.cr_alone;  // the data ended right after a CR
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
        const std::optional<std::size_t> got = file_.read(buffer_);
        if (!got) {
            text_.unreadable = true;
            return false;
        }
        block_ = std::string_view(buffer_.data(), *got);
        return !block_.empty();
    }

    void take(std::size_t count) {
        block_.remove_prefix(count);
        offset_ += count;
    }

    void consume() {
        if (after_ctrl_z_) {
            consume_rest_after_ctrl_z();
            return;
        }
        if (pending_lf_) {
            take_line_end_lf();
            if (block_.empty()) {
                return;
            }
        }
        const std::size_t stop = find_stop();
        const std::string_view part = block_.substr(0, stop);
        if (!add_to_line(part)) {
            return;  // the reading stops here
        }
        take(part.size());
        if (stop == std::string_view::npos) {
            return;
        }
        const char c = block_.front();
        if (c == kCtrlZ) {
            take(1);
            finish_line();
            after_ctrl_z_ = true;
            consume_rest_after_ctrl_z();
            return;
        }
        if (!in_line_ && text_.lines.size() == kMaxReadLines) {
            stop_reading(true);  // the CR starts a line beyond the last one read
            return;
        }
        if (c == kLf) {
            end_line_at_lone_lf();
            return;
        }
        open_line();
        take(1);
        current_.has_line_end = true;
        text_.held += kCr;
        end_line();
        pending_lf_ = true;
        take_line_end_lf();
    }

    // Where the line being read stops in block_: at a CR or Ctrl-Z, and in a converted reading
    // at a lone LF too.
    std::size_t find_stop() const {
        const std::size_t stop = find_line_stop(block_);
        if (split_ == LineSplit::at_cr) {
            return stop;
        }
        return std::min(stop, block_.find(kLf));
    }

    // In a converted reading a lone LF ends the line as the CR LF it will become.
    void end_line_at_lone_lf() {
        open_line();
        take(1);
        if (text_.line_ends.lf_alone++ == 0) {
            text_.line_ends.first_lf_alone_line = static_cast<int>(text_.lines.size() + 1);
        }
        current_.has_line_end = true;
        text_.held += kCr;
        end_line();
        text_.held += kLf;
    }

    // After a CR: an LF that follows belongs to its line end.
    void take_line_end_lf() {
        if (block_.empty()) {
            return;  // the next block tells
        }
        pending_lf_ = false;
        if (block_.front() == kLf) {
            text_.held += kLf;
            take(1);
            ++text_.line_ends.cr_lf;
        } else {
            ++text_.line_ends.cr_alone;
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

    void open_line() {
        if (!in_line_) {
            in_line_ = true;
            current_.offset = offset_;
            held_start_ = text_.held.size();
        }
    }

    // Adds bytes to the line being read; false when they end the reading.
    bool add_to_line(std::string_view part) {
        if (part.empty()) {
            return true;
        }
        if (!in_line_ && text_.lines.size() == kMaxReadLines) {
            return stop_reading(true);
        }
        open_line();
        count_lone_lfs(part);
        const std::size_t room = kHeldLineBytes - std::min(kHeldLineBytes, current_.length);
        text_.held.append(part.substr(0, room));
        current_.length += part.size();
        if (current_.length > kMaxScannedLineBytes) {
            return stop_reading(false);
        }
        return true;
    }

    void count_lone_lfs(std::string_view part) {
        const auto lone = static_cast<std::size_t>(std::count(part.begin(), part.end(), kLf));
        if (lone > 0 && text_.line_ends.lf_alone == 0) {
            text_.line_ends.first_lf_alone_line = static_cast<int>(text_.lines.size() + 1);
        }
        text_.line_ends.lf_alone += lone;
    }

    bool stop_reading(bool because_of_more_lines) {
        text_.more_lines = text_.more_lines || because_of_more_lines;
        text_.reading_stopped = true;
        block_ = {};
        return false;
    }

    // A CR was met: the line it ends exists even when empty.
    void end_line() {
        const std::string_view held_line =
            std::string_view(text_.held).substr(held_start_, text_.held.size() - held_start_ - 1);
        keep_line(held_line);
    }

    // The end of the data or a Ctrl-Z ends a line that has bytes.
    void finish_line() {
        if (in_line_) {
            keep_line(std::string_view(text_.held).substr(held_start_));
        }
    }

    void keep_line(std::string_view held_line) {
        const auto line_number = static_cast<std::int32_t>(text_.lines.size() + 1);
        if (const std::optional<LineFault> fault =
                fault_of_line(held_line, current_, line_number, max_file_lines_)) {
            text_.faults.push_back(*fault);
        }
        text_.lines.push_back(current_);
        current_ = {};
        in_line_ = false;
    }

    HeldFile& file_;
    const std::int32_t max_file_lines_;
    const LineSplit split_;
    std::array<char, kLenientReadBlock> buffer_;  // filled before it is read; zeroing it costs
    std::string_view block_;
    std::uint64_t offset_ = 0;  // of block_'s first byte in the file
    LenientText text_;
    LineFacts current_;
    std::size_t held_start_ = 0;  // where the current line starts in text_.held
    bool in_line_ = false;
    bool pending_lf_ = false;
    bool after_ctrl_z_ = false;
    bool done_ = false;
};

// A held file read again from its start, through read_at, for a second reading.
class RereadFile final : public HeldFile {
  public:
    RereadFile(HeldFile& file, std::uint64_t size) : file_(file), size_(size) {}
    bool lock(LockKind, std::chrono::milliseconds) override { return true; }
    std::optional<FileFacts> facts() override { return std::nullopt; }
    std::optional<std::size_t> read(std::span<char> buffer) override {
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(buffer.size(), size_ - std::min(size_, at_)));
        if (!file_.read_at(at_, buffer.first(count)).ok()) {
            return std::nullopt;
        }
        at_ += count;
        return count;
    }
    std::optional<std::uint64_t> size() override { return size_; }
    IoStatus read_at(std::uint64_t offset, std::span<char> buffer) override {
        return file_.read_at(offset, buffer);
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

    HeldFile& file_;
    const std::uint64_t size_;
    std::uint64_t at_ = 0;
};

}  // namespace

LenientText load_lines_leniently(HeldFile& file, std::int32_t max_file_lines, LineSplit split) {
    LenientText text = LenientReader(file, max_file_lines, split).read();
    if (split == LineSplit::at_cr && text.line_ends.lf_alone > 0 && !text.unreadable) {
        if (const std::optional<std::uint64_t> size = file.size()) {
            RereadFile again(file, *size);
            LenientText converted =
                load_lines_leniently(again, max_file_lines, LineSplit::at_every_line_end);
            if (!converted.unreadable) {
                text.converted = std::make_shared<const LenientText>(std::move(converted));
            }
        }
    }
    return text;
}

LenientText load_lines_leniently(std::string_view bytes, std::int32_t max_file_lines) {
    MemoryFile file(bytes);
    return load_lines_leniently(file, max_file_lines);
}

LineStore lines_of(const LenientText& text) {
    LineStore store;
    store.reserve(text.lines.size(), text.held.size());
    std::string_view held = text.held;
    for (std::size_t n = 0; n < text.lines.size(); ++n) {
        const std::string_view line = held.substr(0, held.find(kCr));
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
