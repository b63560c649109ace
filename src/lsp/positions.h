// Positions as the protocol counts them: a line, split at CR LF, CR or LF, and a character
// offset in the units of the negotiated encoding (UTF-8 bytes or UTF-16 code units). The
// linter counts bytes; the conversion is exact for every byte, a stray byte counted as the
// replacement character the client's decoder shows.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "format/utf8.h"

namespace pdrchk::lsp {

using PositionEncoding = lint::TextUnits;

struct Position {
    int line = 0;       // from 0
    int character = 0;  // from 0, in the encoding's units
    bool operator==(const Position&) const = default;
};

// Counted as pdrlint's SARIF columns are (format/utf8.h).
using lint::byte_offset_of;
using lint::units_before;

// The byte offset of a position in `text`, clamped as the protocol asks, found by reading
// only as far as its line: what one edit needs.
std::size_t offset_in_text(std::string_view text, Position position, PositionEncoding encoding);
// The same for both ends of a range, read once.
std::pair<std::size_t, std::size_t> offsets_in_text(std::string_view text, Position from,
                                                    Position to, PositionEncoding encoding);

// Where the lines of a text start and end, for converting in both directions.
class LineIndex {
  public:
    explicit LineIndex(std::string_view text);

    int line_count() const { return static_cast<int>(starts_.size()); }
    // The bytes of a line without its line end; a line past the end is the last one.
    std::string_view line(std::string_view text, int line) const;
    std::size_t line_start(int line) const;
    // The byte offset of a position, clamped to the text as the protocol asks.
    std::size_t offset_of(std::string_view text, Position position,
                          PositionEncoding encoding) const;
    // The position of a byte offset.
    Position position_of(std::string_view text, std::size_t offset,
                         PositionEncoding encoding) const;

  private:
    std::vector<std::size_t> starts_;  // of each line
    std::vector<std::size_t> ends_;    // of each line's bytes, before its line end
};

}  // namespace pdrchk::lsp
