// README.PDR as lines: read once, with the layout tests that concern single lines, and never
// changed afterwards.
#pragma once

#include <cstdint>
#include <memory>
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

// The lenient reading, for the linter: every line is kept whatever it breaks, and every line
// fault is found, within bounds that hold time and memory small whatever the file holds.
// One more line than a description may have: enough to know that it has too many.
inline constexpr std::size_t kMaxReadLines = 308;
// Bytes of each line that are held: all of a line that may pass, and the first byte past the
// limit, as the strict reading keeps them.
inline constexpr std::size_t kHeldLineBytes = kMaxLineLength + 1;
// A line longer than this ends the reading: the rest of the file is not looked at.
inline constexpr std::size_t kMaxScannedLineBytes = 64 * 1024;

struct LineFacts {
    std::uint64_t offset = 0;   // where the line starts in the file
    std::size_t length = 0;     // the line's whole length in bytes, without its line end
    bool has_line_end = false;  // ended by a CR (or CR LF)
};

// The line ends as the strict reading meets them: a CR ends a line (an LF right after it
// belongs to it), and a lone LF is an ordinary byte inside a line.
struct LineEndCounts {
    std::size_t cr_lf = 0;
    std::size_t cr_alone = 0;
    std::size_t lf_alone = 0;
    int first_lf_alone_line = 0;  // the line that holds the first lone LF; 0: none
};

struct LenientText {
    // The held lines, each with its own line end: what the strict reading would read, a line
    // longer than kHeldLineBytes cut short (it fails the length test all the same).
    std::string held;
    std::vector<LineFacts> lines;
    std::vector<LineFault> faults;  // every line's fault, in the order of the lines
    LineEndCounts line_ends;
    bool more_lines = false;         // a line beyond kMaxReadLines exists
    bool reading_stopped = false;    // a line over kMaxScannedLineBytes ended the reading
    bool data_after_ctrl_z = false;  // anything but Ctrl-Z bytes follows the first Ctrl-Z
    bool unreadable = false;
    // When a lone LF stands in the text: the same bytes read as they will be once every line
    // end is CR LF (a lone LF ends a line too), so that the linter finds each fault at its
    // line. Its offsets are the file's own; its held lines end in CR LF.
    std::shared_ptr<const LenientText> converted;
};

// How a reading splits lines: as pdrchk.exe does (a CR ends a line), or as the text will read
// once its line ends are converted (a lone LF ends one too).
enum class LineSplit { at_cr, at_every_line_end };

// Reads the held file from its start, leniently. A line past `max_file_lines` is a fault of
// too many lines; the first fault is the one load_lines stops at.
// With a lone LF in the text, it is read again from its start (read_at) as converted.
LenientText load_lines_leniently(HeldFile& file, std::int32_t max_file_lines,
                                 LineSplit split = LineSplit::at_cr);
// The same for bytes already in memory (an archive's entry, standard input, a fixed text).
LenientText load_lines_leniently(std::string_view bytes, std::int32_t max_file_lines);

// The held lines as a line store, every line kept whatever it breaks.
LineStore lines_of(const LenientText& text);

}  // namespace pdrchk
