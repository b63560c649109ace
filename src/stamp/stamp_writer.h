// The stamp: three lines behind the text of a description that passed, the first carrying its
// VerificationId. Writing it never loses data: a failed write leaves the file as it was.
#pragma once

#include <string>
#include <string_view>

#include "run/line_store.h"
#include "run/run_state.h"

namespace pdrchk {

class System;

inline constexpr std::int16_t kStampLineCount = 3;

// The stamp's bytes: each line with its margin and CR LF.
std::string stamp_block(std::string_view verification_id);

// Looks for an earlier stamp in the lines after the walk, all but the last line of the file.
// Leaves the cursor at line_count when the file goes on past walk_end, else at walk_end.
// True when a stamp's marker text was found.
bool scan_for_prior_stamp(RunState& state);

struct StampWrite {
    bool written = false;
    bool file_unchanged = true;  // after a failure: the file is byte for byte as before
    std::string reason;          // after a failure: the system's reason
};

// Writes the stamp at the end of the text. Trailing Ctrl-Z bytes are overwritten from the first
// on; data behind an early Ctrl-Z is kept behind the stamp. A text that does not end with a line
// end gets one first, so the stamp always begins a line of its own. The stamp is on stable
// storage when this reports success.
StampWrite append_stamp(System& system, const std::string& description_path,
                        const TextExtent& extent, std::string_view verification_id);

}  // namespace pdrchk
