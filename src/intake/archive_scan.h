// Descriptions inside archives, read through libarchive from a held file: nothing is unpacked
// to disk and no path is handed to the library. Every README.PDR entry (in any folder, in any
// case) is read with the bounds of the description reader; when the archive has none, an
// archive inside it is opened, one level deep, to look for one there.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "layout/line_store.h"
#include "platform/system.h"

namespace pdrchk::lint {

// Decompressed bytes read of one entry at most; what lies beyond is left unchecked.
inline constexpr std::uint64_t kMaxEntryBytes = 64ULL * 1024 * 1024;
// Decompressed bytes of one archive at most, where passing over an entry means decompressing
// it (a compressed tar, 7-Zip, RAR, cabinet); past them the rest of the archive is unchecked.
inline constexpr std::uint64_t kMaxArchiveBytes = 16 * kMaxEntryBytes;

// Descriptions read of one archive at most: each is held until the archive has been read
// through, for the names beside it, so their number bounds the memory a scan takes. A real
// submission holds one or a few.
inline constexpr std::size_t kMaxArchivedDescriptions = 64;

struct ArchivedDescription {
    std::string shown;  // "ARCHIVE!PROG/README.PDR", the inner path escaped
    LenientText text;
    std::vector<std::string> neighbours;  // the files in the same folder of the archive
    std::string own_name;
    bool capped = false;  // kMaxEntryBytes were read and more was there
    std::string fault;    // why the entry could not be read (encrypted, damaged), or empty
};

struct ArchiveScan {
    bool is_archive = false;  // false: the file is not in a format that libarchive reads
    std::string fault;        // why the archive could not be read through, or empty
    std::vector<ArchivedDescription> descriptions;
    std::size_t unread_descriptions = 0;  // README.PDR entries past kMaxArchivedDescriptions
};

// Whether this build reads archives at all.
bool archives_supported();
// Said once when an archive is named in a build without archives, and the reason in the row
// of each archive such a build finds in a tree.
inline constexpr std::string_view kNoArchivesReason = "archives are not supported in this build";

// Whether the first bytes of a file are those of an archive this build reads; with no
// archive support, whether they look like one of the common formats.
bool looks_like_archive(std::string_view first_bytes);
// How many first bytes looks_like_archive needs.
inline constexpr std::size_t kArchiveSniffBytes = 512;

// The UTF-8 locale in which a scan reads entry names (see archive_scan.cpp). Making it loads
// the locale's tables from disk, so it is made when a scan first opens an archive, once, and a
// run's scans share it; a scan given none makes its own. It is never changed once made, so
// threads may share it.
class NameLocale {
  public:
    NameLocale() = default;
    ~NameLocale();
    NameLocale(const NameLocale&) = delete;
    NameLocale& operator=(const NameLocale&) = delete;

    void* handle() const;  // a locale_t, made on first use; null where there is none

  private:
    mutable std::once_flag made_;
    mutable void* handle_ = nullptr;
};

// Reads `file` from its start as an archive named `shown`, decompressing at most `most` bytes
// of it where passing over entries needs that.
ArchiveScan scan_archive(HeldFile& file, const std::string& shown,
                         std::uint64_t most = kMaxArchiveBytes, const NameLocale* names = nullptr);

}  // namespace pdrchk::lint
