/*
 * Converts between byte offsets in a line and the UTF-8 or UTF-16 units counted before them, and
 * makes names printable with stray bytes escaped. Both conversions step from character to
 * character and take the width from the same helper, so they count alike.
 */
#include "format/utf8.h"

namespace pdrchk::lint {
namespace {

// The replacement character that stands for a stray byte, in each kind of unit.
constexpr int kStrayUtf8Units = 3;
constexpr int kStrayUtf16Units = 1;
constexpr std::size_t kFourByteLength = 4;
constexpr int kSurrogatePairUnits = 2;  // a character beyond the BMP in UTF-16

int units_of_character(std::string_view bytes, std::size_t at, std::size_t length,
                       TextUnits units) {
    // A lone byte from 0x80 up is never a whole UTF-8 character, so length 1 with such a value
    // marks a stray byte.
    const bool stray = length == 1 && static_cast<unsigned char>(bytes[at]) >= 0x80;
    if (units == TextUnits::utf8) {
        return stray ? kStrayUtf8Units : static_cast<int>(length);
    }
    if (stray) {
        return kStrayUtf16Units;
    }
    return length == kFourByteLength ? kSurrogatePairUnits : 1;
}

}  // namespace

void append_printable_name(std::string& out, std::string_view name) {
    append_printable(out, name, StrayBytes::escaped);
}

std::string printable_name(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    append_printable_name(shown, name);
    return shown;
}

int units_before(std::string_view line_bytes, std::size_t byte_offset, TextUnits units,
                 bool round_up) {
    int counted = 0;
    std::size_t at = 0;
    while (at < byte_offset && at < line_bytes.size()) {
        const std::size_t length = character_length_at(line_bytes, at);
        // For the bytes 61 C3 A9 and offset 2, which falls inside the second character, UTF-16
        // gives 1, or 2 with round_up.
        if (at + length > byte_offset && !round_up) {
            break;
        }
        counted += units_of_character(line_bytes, at, length, units);
        at += length;
    }
    if (byte_offset > line_bytes.size()) {
        counted += static_cast<int>(byte_offset - line_bytes.size());
    }
    return counted;
}

std::size_t byte_offset_of(std::string_view line_bytes, int count, TextUnits units) {
    std::size_t at = 0;
    int counted = 0;
    while (at < line_bytes.size()) {
        const std::size_t length = character_length_at(line_bytes, at);
        const int width = units_of_character(line_bytes, at, length, units);
        // With a surrogate pair at the start, a UTF-16 count of 1 stops here and gives offset 0.
        if (counted + width > count) {
            break;
        }
        counted += width;
        at += length;
    }
    return at;
}

}  // namespace pdrchk::lint
