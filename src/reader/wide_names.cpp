/*
 * Turns UTF-16 into UTF-8 in one pass, joining surrogate pairs into one code point before encoding
 * it as one to four bytes.
 */
#include "reader/wide_names.h"

#include <cstdint>

namespace pdrchk::lint {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighFirst = 0xD800;
constexpr char32_t kLowFirst = 0xDC00;
constexpr char32_t kLowLast = 0xDFFF;
constexpr char32_t kSupplementaryFirst = 0x10000;

bool is_high_surrogate(char32_t unit) {
    return unit >= kHighFirst && unit < kLowFirst;
}

bool is_low_surrogate(char32_t unit) {
    return unit >= kLowFirst && unit <= kLowLast;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which the caller settles first. For
// example, 0x20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t code) {
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < kSupplementaryFirst) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string utf8_of_utf16(std::u16string_view wide) {
    std::string out;
    // A lower bound, since each unit yields at least one byte; longer encodings make the string
    // grow.
    out.reserve(wide.size());
    for (std::size_t at = 0; at < wide.size(); ++at) {
        const char32_t unit = wide[at];
        // The length test must precede the look ahead. An unpaired high surrogate consumes only
        // itself, so the next unit is still examined.
        if (is_high_surrogate(unit) && at + 1 < wide.size() && is_low_surrogate(wide[at + 1])) {
            const char32_t low = wide[++at];
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            append_utf8(out, kSupplementaryFirst + ((unit - kHighFirst) << 10) + (low - kLowFirst));
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

}  // namespace pdrchk::lint
