// Which file of a folder is its description: README.PDR, or the one name that differs from it
// only in case. pdrchk.exe's look-up, the tree walk and the archive scan all ask this.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pdrchk {

class System;

inline constexpr std::string_view kDescriptionName = "README.PDR";

// Whether a file's name (without its folder) is README.PDR in any case.
bool is_description_name(std::string_view name);

// The folder part of `path`, up to and including its last separator; empty when it has none.
std::string directory_of(std::string_view path, std::string_view separators);

// The README.PDR held by the folder `dir`: a regular file of exactly that name, else the one
// regular file whose name differs from it only in case (as found on disk).
std::optional<std::string> locate_description(System& system, const std::string& dir);

}  // namespace pdrchk
