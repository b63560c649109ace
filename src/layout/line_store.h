// README.PDR as lines: read once, with the layout tests that concern single lines, and never
// changed afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout.h"

namespace pdrchk {

class HeldFile;

// Where the text that the line store read ends in the file: at the first Ctrl-Z, or at the end
// of the data. A stamp goes there.
struct TextExtent {
    std::uint64_t text_end = 0;
    bool ends_with_line_end = false;  // the text's last byte is a CR, or its last two are CR LF
};

class LineStore {
  public:
    // Lines numbered from 1; any number the file did not fill reads as the empty text. The
    // views stay valid once loading is done.
    std::string_view line_at(std::int32_t line_number) const {
        if (line_number < 1 || static_cast<std::size_t>(line_number) > line_count()) {
            return {};
        }
        const auto index = static_cast<std::size_t>(line_number - 1);
        const std::size_t start = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(text_).substr(start, ends_[index] - start);
    }
    std::size_t line_count() const { return ends_.size(); }
    // True when `line_number` is past the last line read.
    bool is_past_end(std::int32_t line_number) const {
        return line_number > 0 && static_cast<std::size_t>(line_number) > line_count();
    }
    const TextExtent& extent() const { return extent_; }
    // The file's bytes up to text_end, exactly as they were read and checked.
    std::string_view checked_bytes() const { return checked_bytes_; }

    void reserve(std::size_t lines, std::size_t bytes) {
        ends_.reserve(lines);
        text_.reserve(bytes);
    }
    void append(std::string_view line) {
        text_.append(line);
        ends_.push_back(text_.size());
    }
    void set_extent(TextExtent extent) { extent_ = extent; }
    void record_checked(std::string_view bytes) { checked_bytes_.append(bytes); }

  private:
    std::string text_;               // every line, one after another
    std::vector<std::size_t> ends_;  // where each line ends in text_
    TextExtent extent_;
    std::string checked_bytes_;
};

// The first line that breaks a line rule, as found while loading.
enum class LineFaultKind {
    too_many_lines,  // a line beyond the capacity exists
    line_too_long,   // longer than kMaxLineLength
    bad_margin,      // not empty and not starting with the margin
    unreadable,      // the file could not be read
};

struct LineFault {
    LineFaultKind kind;
    std::int32_t line = 0;    // the line number of the fault
    std::int32_t column = 0;  // 1-based: the first character past the limit, or the first
                              // character of the margin that is not a space
};

// Reads the held file from its start into `store`, testing each line as it is read, and stops
// at the first line that fails without reading further.
std::optional<LineFault> load_lines(HeldFile& file, std::int32_t max_file_lines, LineStore& store);

}  // namespace pdrchk
