/*
 * Upper-cases only the ASCII letters a to z, whatever the locale, and writes numbers as plain
 * decimal text.
 */
#include "format/text.h"

namespace pdrchk {

std::string upper_case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

std::string decimal(std::int64_t number) {
    return std::to_string(number);
}

}  // namespace pdrchk
