/*
 * Converts between the protocol's line-and-character positions and byte offsets, for text split at
 * CR LF, CR or LF. The free functions scan from the start of the text to the wanted line, while
 * LineIndex scans once and then looks lines up in its tables. Both find line ends with
 * line_end_from and leave the counting of units to byte_offset_of and units_before. LineIndex
 * keeps offsets and not the text, so its callers must pass the same bytes it was built from.
 */
#include "lsp/positions.h"

#include <algorithm>
#include <cstring>

#include "layout/text.h"

namespace pdrchk::lsp {
namespace {

// Where the line that starts at `start` ends: its CR or LF, or the text's end. Two searches
// of the bytes rather than a test of each: an edit is found this way on every keystroke.
std::size_t line_end_from(std::string_view text, std::size_t start) {
    // A start at the text's size is normal: the text is empty or ends in a line end. An empty view
    // may hold a null pointer, which memchr must not get.
    if (start >= text.size()) {
        return text.size();
    }
    const char* from = text.data() + start;
    const std::size_t left = text.size() - start;
    const auto* cr = static_cast<const char*>(std::memchr(from, '\r', left));
    const std::size_t before_cr = cr == nullptr ? left : static_cast<std::size_t>(cr - from);
    // Only the bytes before the CR are searched, so the earlier of the two wins: in "ab\ncd\r" the
    // CR is at 5 and the LF at 2, giving 2.
    const auto* lf = static_cast<const char*>(std::memchr(from, '\n', before_cr));
    return start + (lf == nullptr ? before_cr : static_cast<std::size_t>(lf - from));
}

// The start of the line `lines` after the one that starts at `start`; the text's end when
// it has fewer.
std::size_t lines_on(std::string_view text, std::size_t start, int lines) {
    for (int line = 0; line < lines; ++line) {
        const std::size_t end = line_end_from(text, start);
        if (end == text.size()) {
            return text.size();
        }
        // CR LF is stepped over as one line end. substr shortens itself at the text's end, so a
        // lone final CR counts 1.
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return start;
}

// The view is cut at the line's end, so a large character cannot be counted into the next line.
std::size_t offset_in_line(std::string_view text, std::size_t start, int character,
                           PositionEncoding encoding) {
    const std::size_t end = line_end_from(text, start);
    return start +
           byte_offset_of(text.substr(start, end - start), std::max(character, 0), encoding);
}

}  // namespace

std::size_t offset_in_text(std::string_view text, Position position, PositionEncoding encoding) {
    if (position.line < 0) {
        return 0;
    }
    const std::size_t start = lines_on(text, 0, position.line);
    return start == text.size() ? start : offset_in_line(text, start, position.character, encoding);
}

std::pair<std::size_t, std::size_t> offsets_in_text(std::string_view text, Position from,
                                                    Position to, PositionEncoding encoding) {
    // The second scan below goes on from the first and can only move forward, so a reversed range
    // is looked up end by end.
    if (to.line < from.line || from.line < 0) {
        return {offset_in_text(text, from, encoding), offset_in_text(text, to, encoding)};
    }
    const std::size_t from_line = lines_on(text, 0, from.line);
    const std::size_t to_line = lines_on(text, from_line, to.line - from.line);
    return {
        from_line == text.size() ? from_line
                                 : offset_in_line(text, from_line, from.character, encoding),
        to_line == text.size() ? to_line : offset_in_line(text, to_line, to.character, encoding)};
}

// Both tables get one entry per line: "a\r\nb" gives starts 0, 3 and ends 1, 4. Empty text is one
// empty line, so the tables are never empty.
LineIndex::LineIndex(std::string_view text) {
    starts_.push_back(0);
    for (std::size_t at = line_end_from(text, 0); at < text.size();
         at = line_end_from(text, at + 1)) {
        ends_.push_back(at);
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            ++at;
        }
        starts_.push_back(at + 1);
    }
    ends_.push_back(text.size());
}

std::string_view LineIndex::line(std::string_view text, int line) const {
    const auto index = static_cast<std::size_t>(std::clamp(line, 0, line_count() - 1));
    return text.substr(starts_[index], ends_[index] - starts_[index]);
}

std::size_t LineIndex::line_start(int line) const {
    return starts_[static_cast<std::size_t>(std::clamp(line, 0, line_count() - 1))];
}

std::size_t LineIndex::offset_of(std::string_view text, Position position,
                                 PositionEncoding encoding) const {
    if (position.line < 0) {
        return 0;
    }
    // Unlike line(), which falls back to the last line, a line too far gives the text's end.
    if (position.line >= line_count()) {
        return text.size();
    }
    const std::string_view bytes = line(text, position.line);
    return line_start(position.line) +
           byte_offset_of(bytes, std::max(position.character, 0), encoding);
}

Position LineIndex::position_of(std::string_view text, std::size_t offset,
                                PositionEncoding encoding) const {
    offset = std::min(offset, text.size());
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const auto line = static_cast<int>(after - starts_.begin()) - 1;
    const std::size_t in_line = std::min(offset, ends_[static_cast<std::size_t>(line)]) -
                                starts_[static_cast<std::size_t>(line)];
    return {line, units_before(this->line(text, line), in_line, encoding)};
}

}  // namespace pdrchk::lsp
