/*
 * Builds zip archives in memory whose entries are all packed with the Shrink method. Each entry's
 * bytes go through an LZW coder that hands codes of 9 to 13 bits to a bit packer. The packed
 * result then follows a local header in the archive, while a matching directory record gathers in
 * a second string. That directory and its end record are appended last, since they need the
 * offsets and sizes of what precedes them.
 */
#include "support/shrunk_zip.h"

#include <array>
#include <cstdint>
#include <map>

namespace pdrchk::testing {
namespace {

constexpr unsigned kFirstCodeBits = 9;
constexpr unsigned kLastCodeBits = 13;
constexpr unsigned kControlCode = 256;
constexpr unsigned kWiderCodes = 1;  // after the control code: one bit more from now on
constexpr unsigned kFirstFreeCode = 257;
constexpr unsigned kShrinkMethod = 1;
constexpr std::uint16_t kVersionNeeded = 10;

// Packs codes into bytes, lowest bits first. Fewer than 8 bits stay held between calls, so a
// 13-bit code needs at most 20 bits of held_. Values are not masked: each must fit in its stated
// width or it would spill into the next code.
class BitWriter {
  public:
    void put(unsigned value, unsigned bits) {
        held_ |= static_cast<std::uint32_t>(value) << count_;
        count_ += bits;
        while (count_ >= 8) {
            out_.push_back(static_cast<char>(held_ & 0xFFU));
            held_ >>= 8U;
            count_ -= 8;
        }
    }
    std::string finish() {
        // The last partial byte is filled up with zero bits. The held bits are not cleared, so
        // this is called once, at the end.
        if (count_ > 0) {
            out_.push_back(static_cast<char>(held_ & 0xFFU));
        }
        return out_;
    }

  private:
    std::string out_;
    std::uint32_t held_ = 0;
    unsigned count_ = 0;
};

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
            // polynomial is applied only when the bit shifted out is 1.
            crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

// Low byte first, as zip stores its numbers; bits above the sixteenth are dropped.
void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFFU));
    out.push_back(static_cast<char>((value >> 8U) & 0xFFU));
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFFU);
    put16(out, value >> 16U);
}

// The fields a local header and a central directory entry share, from the version needed on.
std::string common_fields(const std::string& name, const std::string& bytes,
                          const std::string& packed) {
    std::string out;
    put16(out, kVersionNeeded);
    put16(out, 0);  // flags
    put16(out, kShrinkMethod);
    put16(out, 0);       // time
    put16(out, 0x0021);  // 1980-01-01
    put32(out, crc32(bytes));
    put32(out, static_cast<std::uint32_t>(packed.size()));
    put32(out, static_cast<std::uint32_t>(bytes.size()));
    put16(out, static_cast<std::uint32_t>(name.size()));
    put16(out, 0);  // extra field
    return out;
}

}  // namespace

// Greedy LZW: the longest known string, then a new code for it and the next byte. The code
// width grows by the control code just before the first code that needs the wider width; a
// full table takes no more codes (no partial clearing).
std::string shrink(const std::string& bytes) {
    BitWriter out;
    if (bytes.empty()) {
        return out.finish();
    }
    // A string is keyed by the code of all but its last byte, plus that byte. Single bytes are
    // their own codes and need no entry.
    std::map<std::pair<unsigned, unsigned char>, unsigned> table;
    unsigned bits = kFirstCodeBits;
    unsigned next_code = kFirstFreeCode;
    auto put_code = [&](unsigned code) {
        while (code >= (1U << bits) && bits < kLastCodeBits) {
            // Both control values go out at the old width, because the reader widens only after
            // them. Code 512 at 9 bits gives 256 and 1 in 9 bits, then 512 in 10.
            out.put(kControlCode, bits);
            out.put(kWiderCodes, bits);
            ++bits;
        }
        out.put(code, bits);
    };
    unsigned known = static_cast<unsigned char>(bytes[0]);
    for (std::size_t at = 1; at < bytes.size(); ++at) {
        const auto next = static_cast<unsigned char>(bytes[at]);
        const auto found = table.find({known, next});
        if (found != table.end()) {
            known = found->second;
            continue;
        }
        // For "AAAA" the codes are 65, 257, 65: the first mismatch makes "AA" 257, and the third
        // byte then extends the match to it.
        put_code(known);
        if (next_code < (1U << kLastCodeBits)) {
            table[{known, next}] = next_code++;
        }
        known = next;
    }
    // The loop writes a string only when a byte fails to extend it, so the last one is still
    // pending here.
    put_code(known);
    return out.finish();
}

std::string shrunk_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string zip;
    std::string directory;
    for (const auto& [name, bytes] : entries) {
        const std::string packed = shrink(bytes);
        // Taken before the local header is added: after a first entry of a one-byte name and 2
        // packed bytes, the next offset is 30 + 1 + 2 = 33.
        const auto offset = static_cast<std::uint32_t>(zip.size());
        const std::string fields = common_fields(name, bytes, packed);
        put32(zip, 0x04034B50U);
        zip += fields + name + packed;
        put32(directory, 0x02014B50U);
        put16(directory, kVersionNeeded);  // made by
        directory += fields;
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory += name;
    }
    const auto directory_offset = static_cast<std::uint32_t>(zip.size());
    zip += directory;
    put32(zip, 0x06054B50U);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, static_cast<std::uint32_t>(entries.size()));
    put16(zip, static_cast<std::uint32_t>(entries.size()));
    put32(zip, static_cast<std::uint32_t>(directory.size()));
    put32(zip, directory_offset);
    put16(zip, 0);
    return zip;
}

}  // namespace pdrchk::testing
