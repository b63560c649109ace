/*
 * Adds three walk figures, folds a sum that is too large, and pads its hexadecimal digits on the
 * left to eight characters.
 */
#include "stamp/verification_id.h"

#include "layout/text.h"
#include "stamp/stamp_format.h"

namespace pdrchk {
namespace {

std::string upper_hex(std::uint32_t number) {
    constexpr unsigned kBitsPerDigit = 4;
    constexpr std::uint32_t kDigitMask = 0xFU;
    std::string digits;
    // Testing after the first digit makes zero give "0", not an empty string.
    do {
        digits.insert(digits.begin(), kHexDigits[number & kDigitMask]);
        number >>= kBitsPerDigit;
    } while (number != 0);
    return digits;
}

}  // namespace

std::string make_verification_id(std::int16_t cursor, std::int16_t value_total,
                                 std::int32_t line_total) {
    std::int32_t id_sum = add_wrapping(add_wrapping(std::int32_t{cursor}, value_total), line_total);
    // Negative sums skip this; 16777216 folds once, to 66841 + 65536 = 132377.
    while (id_sum > kFoldBound) {
        id_sum = id_sum / kFoldDivisor + kFoldAddend;
    }
    const std::string hex_text = upper_hex(static_cast<std::uint32_t>(id_sum));
    // A sum of 300 is "12C", so five pad characters precede it: "PDRV012C".
    return std::string(kIdPadText.substr(0, kVerificationIdLength - hex_text.size())) + hex_text;
}

}  // namespace pdrchk
