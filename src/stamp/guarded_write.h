// The one way a user's description is written: the stamp behind a text that passed, and a
// fixed text in place of the old. Every write is guarded: it goes through the held handle,
// only onto the bytes that were checked, all or nothing, and a failure leaves the file as it
// was.
#pragma once

#include <string>
#include <string_view>

#include "layout/line_store.h"

namespace pdrchk {

class HeldFile;
class System;
class IoStatus;

inline constexpr std::int16_t kStampLineCount = 3;

// The stamp's bytes: each line with its margin and CR LF.
std::string stamp_block(std::string_view verification_id);

// Data behind an early Ctrl-Z is copied whole into the stamped file; past this much the stamp
// is refused, so that neither time nor disk space grows without bound (a sparse gigabyte would
// otherwise be written out in full).
inline constexpr std::uint64_t kMaxKeptTail = std::uint64_t{64} * 1024 * 1024;

enum class WriteState {
    written,     // the stamp is on stable storage
    unchanged,   // not written: the file is byte for byte as it was
    not_undone,  // a partial stamp could not be taken back
    not_safe,    // the stamped file is in place, but its folder could not be flushed
};

struct GuardedWrite {
    WriteState state = WriteState::unchanged;
    std::string reason;  // unless written: why not
};

// What the stamp is written through: the file as the run holds it, under its lock.
struct WriteTarget {
    System& system;
    const std::string& description_path;
    HeldFile& file;
    const IoStatus& write_access;  // why the handle cannot write, if it cannot
};

// Writes the stamp at the end of the text, provided the path still leads to the held file and
// the file still holds exactly the bytes that were checked. Trailing Ctrl-Z bytes are
// overwritten from the first on, in one write; data behind an early Ctrl-Z is kept behind the
// stamp, in a stamped copy that is renamed over the original, so that an interruption leaves
// either file whole. A text that does not end with a line end gets one first, so the stamp
// always begins a line of its own.
GuardedWrite append_stamp(const WriteTarget& target, const LineStore& lines,
                          std::string_view verification_id);

// Replaces the whole held file by `new_bytes` through a copy renamed over it, with the same
// promises as the stamp: only when the file still holds exactly `checked_bytes` (all of it),
// never a file that nobody may write or that has other hard links, all or nothing.
GuardedWrite rewrite_file(const WriteTarget& target, std::string_view checked_bytes,
                          std::string_view new_bytes);

}  // namespace pdrchk
