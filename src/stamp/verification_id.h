// The VerificationId: eight characters that sum up the line positions and lengths of a
// description that passed every check.
#pragma once

#include <cstdint>
#include <string>

namespace pdrchk {

// The pad's leading characters, then the upper-case hexadecimal digits of
// cursor + value_total + line_total (32-bit, wrapping), folded while above the bound. A negative
// sum gives the eight digits of its 32-bit two's complement. Always eight characters.
std::string make_verification_id(std::int16_t cursor, std::int16_t value_total,
                                 std::int32_t line_total);

}  // namespace pdrchk
