// The random edits of the property tests: a few bytes changed, inserted or removed, drawn
// from those the checks and fixes care about (line ends, Ctrl-Z, tabs, colons, UTF-8).
#pragma once

#include <random>
#include <string>

namespace pdrchk::testing {

// `bytes` (not empty) with one to four random edits.
std::string mutated(std::string bytes, std::mt19937& random);

}  // namespace pdrchk::testing
