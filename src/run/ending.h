// How a run ends: the lines it prints last, and whether it failed (a failed run sounds the
// bell). The banner follows in either case, and the exit status is always 0.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pdrchk {

struct Ending {
    bool failed = true;
    std::vector<std::string> lines;
};

inline Ending fatal(std::initializer_list<std::string> lines) {
    return Ending{true, lines};
}

inline Ending fatal(std::vector<std::string> lines) {
    return Ending{true, std::move(lines)};
}

inline Ending success(std::initializer_list<std::string> lines) {
    return Ending{false, lines};
}

// A message text followed by a decimal number, as one line.
std::string numbered(std::string_view text, long long number);

}  // namespace pdrchk
