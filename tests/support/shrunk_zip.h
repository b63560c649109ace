// ZIPs whose entries are shrunk (method 1: LZW with codes of 9 to 13 bits, the first PKZIP's),
// written here so that no archive from elsewhere is needed: libarchive names the method and
// refuses it, 7-Zip decodes it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pdrchk::testing {

// The bytes of a ZIP holding each (name, bytes) pair as a shrunk entry.
std::string shrunk_zip(const std::vector<std::pair<std::string, std::string>>& entries);
// The shrunk stream of `bytes` alone.
std::string shrink(const std::string& bytes);

}  // namespace pdrchk::testing
