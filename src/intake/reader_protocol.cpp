/*
 * Builds and takes apart the frames sent over the reader's socket, and tells archives by their
 * first bytes. A sender gives its payload to frame, which puts the length and the kind before it;
 * a receiver passes the header bytes to read_header and can hold the length against payload_bounds
 * before it takes in the payload. The functions share no state.
 */
#include "intake/reader_protocol.h"

#include <algorithm>
#include <array>

namespace pdrchk::lint {

// The kind comes as a raw byte from the other process. A value outside the enum, such as 0 or 7,
// matches no case and falls through to nullopt.
std::optional<PayloadBounds> payload_bounds(std::uint8_t kind) {
    switch (static_cast<FrameKind>(kind)) {
        case FrameKind::request:
            return PayloadBounds{8, 8};
        case FrameKind::description:
            // The inner archive's name may be empty, but the entry's name has at least one byte,
            // so the shortest payload is 5 bytes.
            return PayloadBounds{4 + 1, 4 + 2 * kMaxNameBytes};
        case FrameKind::bytes:
            return PayloadBounds{1, kMaxChunkBytes};
        case FrameKind::entry_end:
            return PayloadBounds{1, 1 + kMaxFaultBytes};
        case FrameKind::name:
            return PayloadBounds{1, kMaxNameBytes};
        case FrameKind::end:
            return PayloadBounds{1 + 8, 1 + 8 + kMaxFaultBytes};
    }
    return std::nullopt;
}

std::string frame(FrameKind kind, std::string_view payload) {
    std::string out;
    out.reserve(kFrameHeaderBytes + payload.size());
    put_u32(out, static_cast<std::uint32_t>(payload.size()));
    out += static_cast<char>(kind);
    out += payload;
    return out;
}

void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((value >> shift) & 0xFFU);
    }
}

void put_u64(std::string& out, std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) {
        out += static_cast<char>((value >> shift) & 0xFFU);
    }
}

std::uint32_t get_u32(std::string_view bytes) {
    std::uint32_t value = 0;
    for (std::size_t n = 0; n < 4; ++n) {
        // Without the cast to unsigned char, a byte from 0x80 up could be sign-extended and set
        // the bits of the bytes above it.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[n])) << (8 * n);
    }
    return value;
}

std::uint64_t get_u64(std::string_view bytes) {
    std::uint64_t value = 0;
    for (std::size_t n = 0; n < 8; ++n) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[n])) << (8 * n);
    }
    return value;
}

FrameHeader read_header(std::string_view header) {
    return {static_cast<std::uint8_t>(header[4]), get_u32(header)};
}

namespace {

// The first bytes of the formats a vendor receives: what tells an archive before libarchive,
// or without it.
struct Signature {
    std::size_t offset;
    // Built from a plain literal, so it ends at the first zero byte: a signature that contains one
    // would be cut short.
    std::string_view bytes;
};

constexpr std::array kSignatures{
    Signature{0, "PK\x03\x04"},
    Signature{0, "PK\x05\x06"},
    Signature{0, "7z\xBC\xAF\x27\x1C"},
    Signature{0, "Rar!\x1A\x07"},
    Signature{0, "MSCF"},
    Signature{0, "\x1F\x8B"},
    Signature{0, "\x1F\x9D"},
    Signature{0, "\x04\x22\x4D\x18"},
    Signature{0, "BZh"},
    Signature{0,
              "\xFD"
              "7zXZ"},
    Signature{0, "\x28\xB5\x2F\xFD"},
    Signature{2, "-lh"},
    Signature{257, "ustar"},
};

}  // namespace

bool looks_like_archive(std::string_view first_bytes) {
    return std::any_of(kSignatures.begin(), kSignatures.end(), [&](const Signature& s) {
        // The size is tested first because substr throws when the offset lies past the end;
        // "ustar" at 257 needs 262 bytes.
        return first_bytes.size() >= s.offset + s.bytes.size() &&
               first_bytes.substr(s.offset, s.bytes.size()) == s.bytes;
    });
}

}  // namespace pdrchk::lint
