// Archives made in memory with libarchive's own writer, for the tests of pdrlint's archive
// scan: zip, tar.gz or a zip with every entry encrypted, of entries given by name and bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdrchk::testing {

struct ArchiveEntry {
    ArchiveEntry(std::string entry_name, std::string entry_bytes, std::uint64_t times = 1,
                 std::string first = {})
        : name(std::move(entry_name)),
          bytes(std::move(entry_bytes)),
          repeat(times),
          head(std::move(first)) {}
    std::string name;  // bytes as they are: any path, any byte
    std::string bytes;
    std::uint64_t repeat;  // the bytes written this many times
    std::string head;      // written once before them
};

// zip_utf8: the names are UTF-8 and the zip says so.
enum class ArchiveKind { zip, tar_gz, encrypted_zip, zip_utf8 };

// The whole archive; at most 64 MiB of it.
std::string make_archive(ArchiveKind kind, const std::vector<ArchiveEntry>& entries);

}  // namespace pdrchk::testing
