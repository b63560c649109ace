/*
 * Turns raw 8-bit text into text fit for output and decodes UTF-8 strictly, one character at a
 * time. append_printable walks its input from the front: ASCII bytes go to append_ascii, and
 * higher ones to multibyte_character_at, whose answer decides between copying a whole character
 * and handling a single byte. Escapes are built through append_hex_byte. No state is kept between
 * calls, and the append functions only add to the end of the caller's string.
 */
#include "layout/text.h"

namespace pdrchk {
namespace {

constexpr std::uint8_t kContinuationMask = 0xC0;
constexpr std::uint8_t kContinuationTag = 0x80;
constexpr std::uint8_t kContinuationBits = 0x3F;
constexpr unsigned kBitsPerContinuation = 6;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstC1Control = 0x80;
constexpr char32_t kLastC1Control = 0x9F;
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;
constexpr std::uint8_t kFirstNonAscii = 0x80;
constexpr unsigned kNibbleBits = 4;
constexpr std::uint8_t kNibbleMask = 0x0F;

struct LeadByte {
    std::uint8_t mask;        // the bits that identify the lead byte
    std::uint8_t tag;         // their value
    std::size_t length;       // bytes in the sequence
    char32_t smallest_value;  // below it the sequence would be an overlong form
};

// The tags exclude one another, so a byte matches at most one row. Lead bytes from 0xF8 up match
// none and are rejected after the loop.
constexpr LeadByte kLeadBytes[] = {
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
};
// No byte below this starts a multibyte character.
constexpr std::uint8_t kFirstMultibyteLead = 0xC0;

constexpr std::uint8_t byte_at(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]);
}

void append_escaped_byte(std::string& out, std::uint8_t byte) {
    out += "\\x";
    append_hex_byte(out, byte);
}

// Expects a byte below 0x80: a higher one would pass the first test and be copied raw.
void append_ascii(std::string& out, char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= kFirstPrintable && byte != kDelete) {
        out += c;
    } else if (c == '\r') {
        out += "\\r";
    } else if (c == '\n') {
        out += "\\n";
    } else if (c == '\t') {
        out += "\\t";
    } else {
        append_escaped_byte(out, byte);
    }
}

}  // namespace

std::string upper_case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

void append_hex_byte(std::string& out, std::uint8_t byte) {
    out += kHexDigits[byte >> kNibbleBits];
    out += kHexDigits[byte & kNibbleMask];
}

std::optional<Utf8Character> multibyte_character_at(std::string_view bytes, std::size_t at) {
    if (at >= bytes.size()) {
        return std::nullopt;
    }
    const std::uint8_t lead = byte_at(bytes, at);
    if (lead < kFirstMultibyteLead) {
        return std::nullopt;  // ASCII, or a byte that only continues a character
    }
    for (const LeadByte& form : kLeadBytes) {
        if ((lead & form.mask) != form.tag) {
            continue;
        }
        // Subtracting cannot wrap, because `at` was found to be inside the text. A sequence cut
        // off by the end of the text counts as invalid.
        if (bytes.size() - at < form.length) {
            return std::nullopt;
        }
        // The inverted mask leaves the lead byte's value bits. For C3 A9, 0xC3 & 0x1F gives 3,
        // then (3 << 6) | 0x29 gives 0xE9.
        const auto lead_bits = static_cast<std::uint8_t>(~form.mask);
        auto value = static_cast<char32_t>(lead & lead_bits);
        for (std::size_t i = 1; i < form.length; ++i) {
            const std::uint8_t next = byte_at(bytes, at + i);
            if ((next & kContinuationMask) != kContinuationTag) {
                return std::nullopt;
            }
            value =
                (value << kBitsPerContinuation) | static_cast<char32_t>(next & kContinuationBits);
        }
        const bool surrogate = value >= kSurrogateFirst && value <= kSurrogateLast;
        // C0 80 decodes to 0, below 0x80, and is refused as overlong; F4 90 80 80 gives 0x110000,
        // past the last code point.
        if (value < form.smallest_value || surrogate || value > kLastCodePoint) {
            return std::nullopt;
        }
        return Utf8Character{value, form.length};
    }
    return std::nullopt;
}

// Never returns 0, even at or past the end, so a loop that steps by it moves on but must test for
// the end itself.
std::size_t character_length_at(std::string_view bytes, std::size_t at) {
    const std::optional<Utf8Character> character = multibyte_character_at(bytes, at);
    return character ? character->length : 1;
}

void append_printable(std::string& out, std::string_view text, StrayBytes stray) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::uint8_t byte = byte_at(text, at);
        if (byte < kFirstNonAscii) {
            append_ascii(out, text[at]);
            ++at;
            continue;
        }
        const std::optional<Utf8Character> character = multibyte_character_at(text, at);
        if (!character) {
            // The byte is at least 0x80 here, so the upper bound alone identifies 0x80 to 0x9F.
            // Those are escaped even when stray bytes are kept.
            const bool is_c1_byte = byte <= kLastC1Control;
            if (is_c1_byte || stray == StrayBytes::escaped) {
                append_escaped_byte(out, byte);
            } else {
                out += text[at];
            }
            // Only one byte is skipped, so what follows a broken lead byte is examined afresh: in
            // E2 41 the A still prints.
            ++at;
            continue;
        }
        const std::string_view encoding = text.substr(at, character->length);
        // A valid encoding can still carry a control: C2 85 is U+0085 and comes out as \xC2\x85.
        if (character->code_point >= kFirstC1Control && character->code_point <= kLastC1Control) {
            for (const char c : encoding) {
                append_escaped_byte(out, static_cast<std::uint8_t>(c));
            }
        } else {
            out += encoding;
        }
        at += character->length;
    }
}

std::string printable(std::string_view text) {
    std::string shown;
    // A starting size only: an escaped byte takes two or four characters, so the string may still
    // grow.
    shown.reserve(text.size());
    append_printable(shown, text, StrayBytes::kept);
    return shown;
}

std::string decimal(std::int64_t number) {
    return std::to_string(number);
}

}  // namespace pdrchk
