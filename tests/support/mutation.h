// The mutation table of the property tests: a few random edits of a description with the
// bytes the checks and fixes care about.
#pragma once

#include <random>
#include <string>

namespace pdrchk::testing {

// A few random edits with the bytes the checks and fixes care about.
inline std::string mutated(std::string bytes, std::mt19937& random) {
    const std::string alphabet("\r\n\x1a\t :.-1SaZ \xe2\x80\x94", 16);
    const int edits = std::uniform_int_distribution<>(1, 4)(random);
    for (int edit = 0; edit < edits; ++edit) {
        const std::size_t at =
            std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
        const char c =
            alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        switch (std::uniform_int_distribution<>(0, 3)(random)) {
            case 0:
                bytes[at] = c;
                break;
            case 1:
                bytes.insert(at, 1, c);
                break;
            case 2:
                bytes.erase(at, 1);
                break;
            default:
                bytes.insert(at, "\r\n");
        }
    }
    return bytes;
}

}  // namespace pdrchk::testing
