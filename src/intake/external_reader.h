// Archives read through an external extractor, one child process a step, for the formats that
// pdrlint-reader does not read (intake/era_formats.h): 7-Zip's 7zz for ARJ and early ZIPs,
// nomarch for ARC. Only their listing and standard-output modes are used, so nothing is
// written to disk; the child gets the archive pdrlint opened as a descriptor (the path it
// names is the file that was checked, whatever the path leads to by now), and every answer is
// bounded as the reader's are. A tool that is missing, fails, hangs or floods costs the archive
// a row that says so; the scan goes on.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "intake/archive_scan.h"
#include "intake/era_formats.h"
#include "platform/system.h"

namespace pdrchk::lint {

// A listing longer than this ends its extractor: 7-Zip's technical listing takes a few hundred
// bytes a name, so it holds the names the reader's bounds allow and more.
inline constexpr std::size_t kMaxListingBytes = 64 * 1024 * 1024;
// The part of an extractor's standard error that is kept, for the reason of a row.
inline constexpr std::size_t kMaxExtractorErrors = 16 * 1024;

struct Extractor {
    std::string_view program;          // its name on POSIX systems
    std::string_view windows_program;  // and on Windows
    std::string_view package;          // the Debian package that installs it
};

inline constexpr Extractor kSevenZip{"7zz", "7z.exe", "7zip"};
inline constexpr Extractor kNomarch{"nomarch", "nomarch.exe", "nomarch"};

// The extractor that reads `format`.
const Extractor& extractor_for(EraFormat format);
// The row of an archive whose extractor is not installed: "an ARJ archive; install 7zip to
// read it".
std::string install_reason(EraFormat format);

class ExternalReader {
  public:
    ExternalReader(System& system, std::chrono::seconds time_limit, std::uint64_t memory_bytes)
        : system_(system), time_limit_(time_limit), memory_bytes_(memory_bytes) {}

    // Reads `file`, an archive in `format`, as the archive `shown`: its descriptions, the names
    // beside them and its faults, decompressing at most `most` bytes of descriptions.
    ArchiveScan read(HeldFile& file, const std::string& shown, EraFormat format,
                     std::uint64_t most) const;
    // Reads again through 7-Zip a ZIP that libarchive read as `refused` (see
    // refused_for_early_zip_method); where 7-Zip is missing, the refused rows say to install it.
    ArchiveScan reread_early_zip(HeldFile& file, const std::string& shown, ArchiveScan refused,
                                 std::uint64_t most) const;

  private:
    std::string find(const Extractor& tool) const;

    System& system_;
    const std::chrono::seconds time_limit_;
    const std::uint64_t memory_bytes_;
};

}  // namespace pdrchk::lint
