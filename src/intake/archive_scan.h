// Descriptions inside archives, as pdrlint receives them from an archive reader
// (pdrlint-reader, see intake/reader_pool.h): the reader reads the archive from the descriptor
// pdrlint hands it, nothing unpacked to disk, and sends back every README.PDR entry (in any
// folder, in any case) as raw bytes, the names of the files beside them and its faults. Here
// the raw bytes become description text, and everything the reader sends is checked against
// the protocol's bounds (intake/reader_protocol.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "intake/reader_protocol.h"
#include "layout/line_store.h"
#include "platform/system.h"

namespace pdrchk {
class Helper;
}

namespace pdrchk::lint {

struct ArchivedDescription {
    std::string shown;  // "ARCHIVE!PROG/README.PDR", the inner path escaped
    LenientText text;
    std::vector<std::string> neighbours;  // the files in the same folder of the archive
    std::string own_name;
    bool capped = false;  // kMaxEntryBytes were read and more was there
    std::string fault;    // why the entry could not be read (encrypted, damaged), or empty
};

struct ArchiveScan {
    bool is_archive = false;  // false: the file is not in a format that the reader reads
    std::string fault;        // why the archive could not be read through, or empty
    std::vector<ArchivedDescription> descriptions;
    std::size_t unread_descriptions = 0;  // README.PDR entries past kMaxArchivedDescriptions
    // Those of them that the archive's names tell, shown as the descriptions are.
    std::vector<std::string> unread_names = {};
};

// Between an archive's name and an entry's in the names of rows: "cd.zip!DISK01/README.PDR".
inline constexpr char kInnerSeparator = '!';

// The folder of an entry's name, its last '/' included; empty for an entry at the top.
std::string folder_part(std::string_view name);

// Gives each description, whose entry's name is the same place of `names`, the names of the
// files of `files` in its folder, sorted.
void give_neighbours(std::vector<ArchivedDescription>& descriptions,
                     const std::vector<std::string>& names, const std::vector<std::string>& files);

// Whether this build reads archives at all.
bool archives_supported();
// Said once when an archive is named in a build without archives, and the reason in the row
// of each archive such a build finds in a tree.
inline constexpr std::string_view kNoArchivesReason = "archives are not supported in this build";

// Whether a file that starts with these bytes is worth handing to an archive reader: it looks
// like an archive, or it is not text (every format the reader reads that has no signature in
// these bytes has a NUL among them). A description is text, so checking one named on the
// command line starts no reader.
bool may_be_archive(std::string_view first_bytes);

// Why a reader's answer ended before its end frame.
enum class ReaderTrouble { none, cannot_send, closed, timed_out, broke_protocol };

struct ReaderAnswer {
    ArchiveScan scan;
    ReaderTrouble trouble = ReaderTrouble::none;
    std::string broken;  // what of the protocol it broke
};

// Hands `file` to `reader` as the archive named `shown`, to decompress at most `most` bytes in
// all, and takes its answer, waiting until `deadline` (of system.monotonic_time()).
ReaderAnswer ask_reader(Helper& reader, HeldFile& file, const std::string& shown,
                        std::uint64_t most, System& system, std::chrono::nanoseconds deadline);

}  // namespace pdrchk::lint
