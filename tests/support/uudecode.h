// The bytes of a uuencoded file ("begin 644 NAME" ... "end"), as libarchive's test suite keeps
// its archives; nothing when the text is not one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pdrchk::testing {

std::optional<std::string> uudecode(std::string_view text);

}  // namespace pdrchk::testing
