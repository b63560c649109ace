// The archive reader's own work: one archive read through libarchive from a held file, its
// README.PDR entries handed on as raw bytes, the names of the files beside them, and how the
// reading ended. When the archive has no description, an archive inside it is opened, one
// level deep, to look for one there. Every byte decompressed at any level is charged to one
// budget for the whole submission.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/system.h"

namespace pdrchk::lint {

// What the walk hands on, in this order: each description (its bytes, then its end), then the
// names of the files in the folders that hold one, then the end of the archive.
class WalkSink {
  public:
    WalkSink() = default;
    WalkSink(const WalkSink&) = delete;
    WalkSink& operator=(const WalkSink&) = delete;
    virtual ~WalkSink() = default;

    // `container`: the entry of the outer archive that holds it, or empty.
    virtual void description(std::string_view container, std::string_view name) = 0;
    virtual void bytes(std::string_view chunk) = 0;
    virtual void entry_end(bool capped, std::string_view fault) = 0;
    virtual void name(std::string_view name) = 0;
    virtual void end(bool is_archive, std::uint64_t unread, std::string_view fault) = 0;
};

struct WalkOutcome {
    bool out_of_memory = false;  // libarchive could not allocate what it needed
};

// Reads `file` from its start, decompressing at most `most` bytes in all.
WalkOutcome walk_archive(HeldFile& file, std::uint64_t most, WalkSink& sink);

// Makes the UTF-8 locale in which names are read (see archive_walk.cpp) and uses it on this
// thread from now on. It loads tables from disk, so the reader does it before its sandbox.
void read_names_in_utf8();

}  // namespace pdrchk::lint
