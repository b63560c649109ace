// What pdrlint and its archive reader (pdrlint-reader) say to each other over their socket.
// Every message is a frame: its payload's length (4 bytes, little-endian), its kind (1 byte),
// the payload. pdrlint sends a request with the archive's descriptor attached; the reader
// answers with the archive's descriptions as raw bytes, the names beside them and how the
// reading ended. Both sides keep to the bounds here: pdrlint ends a reader that does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdrchk::lint {

// Decompressed bytes read of one entry at most; what lies beyond is left unchecked.
inline constexpr std::uint64_t kMaxEntryBytes = 64ULL * 1024 * 1024;
// Decompressed bytes of one submission at most, over every level of archives in it and every
// entry read or passed over; past them the rest of the submission is unchecked.
inline constexpr std::uint64_t kMaxArchiveBytes = 16 * kMaxEntryBytes;
// Descriptions read of one archive at most: each is held until the archive has been read
// through, for the names beside it, so their number bounds the memory a scan takes. A real
// submission holds one or a few.
inline constexpr std::size_t kMaxArchivedDescriptions = 64;
// The names of the files beside the descriptions, at most: their number and their bytes.
inline constexpr std::size_t kMaxListedNames = 65536;
inline constexpr std::size_t kMaxListedNameBytes = 8 * 1024 * 1024;
// One entry's name at most; an archive with a longer one is read no further.
inline constexpr std::size_t kMaxNameBytes = 16 * 1024;
// A fault's text at most (libarchive's messages are a line).
inline constexpr std::size_t kMaxFaultBytes = 1024;
// The raw bytes of a description go in frames of at most this many.
inline constexpr std::size_t kMaxChunkBytes = 64 * 1024;

inline constexpr std::size_t kFrameHeaderBytes = 5;

enum class FrameKind : std::uint8_t {
    request = 1,      // pdrlint: u64 budget, the archive's descriptor attached
    description = 2,  // u32 length of the inner archive's name, that name, the entry's name
    bytes = 3,        // the next raw bytes of the description
    entry_end = 4,    // u8 capped (1: kMaxEntryBytes were read and more was there), fault
    name = 5,         // a file beside the descriptions, its path in its archive
    end = 6,          // u8 is an archive, u64 descriptions left unread, fault
};

// The largest payload a frame of `kind` may have, and the smallest; nothing for a kind that
// does not exist.
struct PayloadBounds {
    std::size_t least;
    std::size_t most;
};
std::optional<PayloadBounds> payload_bounds(std::uint8_t kind);

// The frame's bytes, header and payload.
std::string frame(FrameKind kind, std::string_view payload);

void put_u32(std::string& out, std::uint32_t value);
void put_u64(std::string& out, std::uint64_t value);
std::uint32_t get_u32(std::string_view bytes);
std::uint64_t get_u64(std::string_view bytes);

// A frame's header read back: its kind and the length of the payload that follows.
struct FrameHeader {
    std::uint8_t kind;
    std::uint32_t length;
};
FrameHeader read_header(std::string_view header);

// The reader's exit status when it ran out of memory (its address space limit), and when it
// was started wrongly or sent a request the protocol does not allow.
inline constexpr int kReaderExitOutOfMemory = 3;
inline constexpr int kReaderExitUsage = 2;

// A reader reads this many archives at most and is then replaced: its processor-time limit
// (this many times one archive's) never catches a reader that is merely old.
inline constexpr unsigned kArchivesPerReader = 256;

// The reader program's name, and where it is looked for: beside pdrlint, or in this folder
// beside pdrlint's own folder (an installation's bin/ and lib/pdrchk/).
inline constexpr std::string_view kReaderProgram = "pdrlint-reader";
inline constexpr std::string_view kReaderInstalledFolder = "../lib/pdrchk/";

// Whether the first bytes of a file are those of an archive format the reader reads, by its
// signature; the same on both sides of the protocol and in a build without archives.
bool looks_like_archive(std::string_view first_bytes);
// How many first bytes looks_like_archive needs.
inline constexpr std::size_t kArchiveSniffBytes = 512;

}  // namespace pdrchk::lint
