// A unified diff of a description before and after a fix, for a reviewer to read (not for
// patch: the diff's own lines end in LF whatever the file uses).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pdrchk::lint {

// Lines of context around each change.
inline constexpr std::size_t kDiffContext = 3;
// Above this many line pairs left to compare (after the common first and last lines are set
// aside), the changed middle is shown as one removal and one addition instead of a minimal
// diff, so the work and memory stay bounded on any input.
inline constexpr std::size_t kMaxComparedLinePairs = std::size_t{1} << 20;

// "--- a/FILE", "+++ b/FILE", then "@@ -l,n +l,n @@" hunks. Lines split at CR LF, CR or a
// lone LF, and a line end is part of the line, so a line whose text stays but whose line end
// changes shows as removed and added. Each printed line that does not end in CR LF, the
// format's own line end, is followed by a marker line in the style of diff's "\ No newline at
// end of file": "\ line end: LF", "\ line end: CR", or that one for a last line without a line
// end. Control bytes other than the tab print as escapes (\x1A), so the diff of any bytes is
// safe on a terminal. Identical inputs give the empty string.
std::string unified_diff(std::string_view file, std::string_view old_bytes,
                         std::string_view new_bytes);

}  // namespace pdrchk::lint
