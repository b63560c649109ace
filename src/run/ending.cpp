/*
 * Joins text and number directly, so any space between must end the text.
 */
#include "run/ending.h"

#include "format/text.h"

namespace pdrchk {

std::string numbered(std::string_view text, long long number) {
    return std::string(text) + decimal(number);
}

}  // namespace pdrchk
