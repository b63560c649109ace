/*
 * Turns the lines between "begin" and "end" into bytes, four characters carrying three; without
 * both marks the result is nullopt, even when some lines were decoded.
 */
#include "support/uudecode.h"

#include <cstdint>

namespace pdrchk::testing {
namespace {

constexpr std::size_t kGroupChars = 4;
constexpr std::size_t kGroupBytes = 3;

unsigned six_bits(char c) {
    // Space gives 0, and so does '`': 96 - 32 = 64, which the mask cuts to 0.
    return static_cast<unsigned>(static_cast<unsigned char>(c) - ' ') & 0x3FU;
}

}  // namespace

std::optional<std::string> uudecode(std::string_view text) {
    const std::size_t begin = text.find("begin ");
    if (begin == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t at = text.find('\n', begin);
    std::string out;
    while (at != std::string_view::npos && at + 1 < text.size()) {
        const std::size_t end = text.find('\n', at + 1);
        std::string_view line = text.substr(
            at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
        at = end;
        if (line.starts_with("end")) {
            return out;
        }
        if (line.empty()) {
            continue;
        }
        const std::size_t count = six_bits(line[0]);
        line.remove_prefix(1);
        std::string bytes;
        // The + 3 admits a last group of one to three characters, the missing ones read as zero:
        // five characters make groups at 0 and 4.
        for (std::size_t group = 0; group + kGroupChars <= line.size() + 3; group += kGroupChars) {
            std::uint32_t value = 0;
            for (std::size_t n = 0; n < kGroupChars; ++n) {
                value = (value << 6U) | (group + n < line.size() ? six_bits(line[group + n]) : 0U);
            }
            for (std::size_t n = 0; n < kGroupBytes; ++n) {
                bytes += static_cast<char>((value >> (16U - 8U * n)) & 0xFFU);
            }
            if (bytes.size() >= count) {
                break;
            }
        }
        // Cuts the last group's padding, or fills a line that is too short for its count with zero
        // bytes.
        bytes.resize(count);
        out += bytes;
    }
    return std::nullopt;
}

}  // namespace pdrchk::testing
