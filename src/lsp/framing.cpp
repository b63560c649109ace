/*
 * Cuts a byte stream into protocol messages, and carries bytes that are not UTF-8 through a JSON
 * reader. The reader gathers blocks in one buffer, with `start_` marking where the unread part
 * begins; parsing only looks at that part, and consuming moves the mark. Each call of `next`
 * yields one frame: a message, a report of something passed over, or the end. The marking
 * functions work on a body apart from the reader: mark before parsing, restore in the parsed
 * strings.
 */
#include "lsp/framing.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "layout/text.h"

namespace pdrchk::lsp {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kContentLength = "CONTENT-LENGTH";  // in any case
constexpr std::size_t kReadBlock = 64 * 1024;

constexpr std::size_t kLargestCount = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kDecimalBase = 10;

// A decimal count, held exactly so that a message past the cap is passed over whole, and
// saturated where it would overflow: such a message runs to the end of the stream anyway.
std::optional<std::size_t> content_length_of(std::string_view value) {
    value = trim_blanks(value);
    if (value.empty()) {
        return std::nullopt;
    }
    std::size_t length = 0;
    for (const char c : value) {
        // Signs, hexadecimal and inner blanks all make the count unusable, rather than being read
        // up to that point.
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::size_t>(c - '0');
        // The test is made before multiplying, since an unsigned overflow would wrap to a small,
        // believable count. Once saturated, the length stays so for every further digit.
        length = length > (kLargestCount - digit) / kDecimalBase ? kLargestCount
                                                                 : length * kDecimalBase + digit;
    }
    return length;
}

// A stray byte B is written as U+10FF00 + B: F4 8F, then BE or BF, then B's low six bits.
constexpr unsigned char kMarkLead = 0xF4;
// Byte E9 becomes F4 8F BF A9, which is U+10FFE9: bit 40 is set, hence BF, and its low six bits,
// 29, give A9. Back again, BF's low two bits give C0, and C0 with 29 is E9.
constexpr unsigned char kMarkSecond = 0x8F;
constexpr unsigned char kMarkThirdLow = 0xBE;
constexpr unsigned char kMarkThirdHigh = 0xBF;
constexpr unsigned char kContinuation = 0x80;
constexpr unsigned char kSixBits = 0x3F;
constexpr unsigned char kTwoBits = 0x03;
constexpr int kSixBitShift = 6;
constexpr std::size_t kMarkLength = 4;

// ASCII is never stray; a higher byte is stray when no whole multibyte character begins at it.
bool is_stray_at(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) >= kContinuation &&
           !multibyte_character_at(bytes, at).has_value();
}

std::optional<char> marked_byte_at(std::string_view text, std::size_t at) {
    // `at` must not lie past the end, or the subtraction would wrap; the check also keeps the
    // reads below inside the text.
    if (text.size() - at < kMarkLength) {
        return std::nullopt;
    }
    const auto third = static_cast<unsigned char>(text[at + 2]);
    const auto fourth = static_cast<unsigned char>(text[at + 3]);
    if (static_cast<unsigned char>(text[at]) != kMarkLead ||
        static_cast<unsigned char>(text[at + 1]) != kMarkSecond ||
        (third != kMarkThirdLow && third != kMarkThirdHigh) ||
        (fourth & static_cast<unsigned char>(~kSixBits)) != kContinuation) {
        return std::nullopt;
    }
    return static_cast<char>(((third & kTwoBits) << kSixBitShift) | (fourth & kSixBits));
}

}  // namespace

bool holds_stray_bytes(std::string_view body) {
    for (std::size_t at = 0; at < body.size(); at += character_length_at(body, at)) {
        if (is_stray_at(body, at)) {
            return true;
        }
    }
    return false;
}

std::string with_stray_bytes_marked(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    for (std::size_t at = 0; at < body.size();) {
        if (!is_stray_at(body, at)) {
            const std::size_t length = character_length_at(body, at);
            out.append(body.substr(at, length));
            at += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(body[at]);
        out += static_cast<char>(kMarkLead);
        out += static_cast<char>(kMarkSecond);
        // Bit 40 chooses the third byte: 80 to BF take BE, C0 to FF take BF.
        out += static_cast<char>(byte & (kContinuation >> 1) ? kMarkThirdHigh : kMarkThirdLow);
        out += static_cast<char>(kContinuation | (byte & kSixBits));
        ++at;
    }
    return out;
}

std::string with_stray_bytes_restored(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::optional<char> byte = marked_byte_at(text, at)) {
            out += *byte;
            at += kMarkLength;
        } else {
            out += text[at];
            ++at;
        }
    }
    return out;
}

bool FrameReader::read_more() {
    if (ended_) {
        return false;
    }
    // Erasing only once half the buffer is read means that no more bytes are moved than were
    // consumed, so many small messages cost little. Views from `unread` do not outlive this.
    if (start_ > 0 && start_ * 2 >= buffer_.size()) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    if (!block_) {
        block_ = std::make_unique_for_overwrite<char[]>(kReadBlock);
    }
    // Appending at most a block keeps the copy inside `block_`, whatever count the source returns.
    const std::size_t got = source_.read_some(std::span(block_.get(), kReadBlock));
    if (got == 0) {
        ended_ = true;
        return false;
    }
    buffer_.append(block_.get(), std::min(got, kReadBlock));
    return true;
}

std::string_view FrameReader::unread() const {
    return std::string_view(buffer_).substr(start_);
}

// Clamped, so `start_` never passes the buffer's end, where `substr` in `unread` would throw.
void FrameReader::consume(std::size_t count) {
    start_ += std::min(count, buffer_.size() - start_);
}

FrameReader::Header FrameReader::parse_header() const {
    const std::string_view bytes = unread();
    // The whole end mark must lie within the first 8 KiB. For "Content-Length: 2", `end` is 17 and
    // the header's length 21.
    const std::size_t end = bytes.substr(0, kMaxHeaderBytes).find(kHeaderEnd);
    Header header;
    if (end == std::string_view::npos) {
        return header;
    }
    header.length = end + kHeaderEnd.size();
    // The last line keeps its CR LF, so the search below finds an end for every line and the loop
    // finishes on an empty rest.
    std::string_view lines = bytes.substr(0, end + kLineEnd.size());
    while (!lines.empty()) {
        const std::size_t line_end = lines.find(kLineEnd);
        const std::string_view line = lines.substr(0, line_end);
        lines.remove_prefix(line_end + kLineEnd.size());
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos ||
            upper_case(trim_blanks(line.substr(0, colon))) != kContentLength) {
            continue;  // Content-Type and any other field are taken as they come
        }
        const std::optional<std::size_t> length = content_length_of(line.substr(colon + 1));
        // If the field is repeated, the last one counts, even when it is unusable.
        header.content_known = length.has_value();
        header.content = length.value_or(0);
    }
    return header;
}

// Drops the body piece by piece as it arrives, so the buffer never has to hold it whole. When the
// stream ends early the frame is still reported, and the following call returns the end.
Frame FrameReader::skip_body(std::size_t count, std::string problem) {
    while (count > 0) {
        const std::size_t here = std::min(count, unread().size());
        consume(here);
        count -= here;
        if (count > 0 && !read_more()) {
            break;
        }
    }
    return {FrameKind::oversized, {}, std::move(problem)};
}

Frame FrameReader::next() {
    Header header = parse_header();
    while (header.length == 0) {
        // Of 8192 bytes 8189 go, so each such frame makes progress while an end mark split across
        // the cut is still found.
        if (unread().size() >= kMaxHeaderBytes) {
            // No header ends here: drop what was read but the bytes that may begin its end.
            consume(kMaxHeaderBytes - (kHeaderEnd.size() - 1));
            return {FrameKind::bad_header, {}, "a header without its empty line"};
        }
        if (!read_more()) {
            consume(unread().size());
            return {FrameKind::end, {}, {}};
        }
        header = parse_header();
    }
    // Consumed before it is judged, so that a bad header is not met again; what follows it is then
    // read as a new header.
    consume(header.length);
    if (!header.content_known) {
        return {FrameKind::bad_header, {}, "a header without a Content-Length"};
    }
    if (header.content > kMaxMessageBytes) {
        return skip_body(header.content, "a message larger than 16 MiB, passed over");
    }
    // `header` holds counts and no views, so it stays good while reading moves the buffer.
    while (unread().size() < header.content) {
        if (!read_more()) {
            consume(unread().size());
            return {FrameKind::end, {}, {}};
        }
    }
    Frame frame{FrameKind::message, std::string(unread().substr(0, header.content)), {}};
    consume(header.content);
    return frame;
}

bool FrameReader::message_waiting() {
    // Reads nothing from the source, so it cannot block. The cap is tested before the sum, which
    // therefore cannot overflow.
    const Header header = parse_header();
    return header.length > 0 && header.content_known && header.content <= kMaxMessageBytes &&
           unread().size() >= header.length + header.content;
}

std::string framed(std::string_view body) {
    // The count is of bytes, not characters, as the protocol asks.
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}

}  // namespace pdrchk::lsp
