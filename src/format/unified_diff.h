// A unified diff of a description before and after a fix, for a reviewer to read and for
// patch -p1 or git apply to apply: its lines carry the file's CR bytes, as git diff shows them.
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

// "--- a/FILE", "+++ b/FILE", then "@@ -l,n +l,n @@" hunks. Lines split at LF, as patch
// splits them, and a CR stays in the line's text, so a line whose words stay but whose line
// end changes shows as removed and added; a last line without an LF is followed by "\ No
// newline at end of file". Control bytes other than the tab, the CR and the Ctrl-Z print as
// escapes (\x1B), so the diff of any bytes is safe on a terminal (a line holding one does not
// apply). Identical inputs give the empty string.
std::string unified_diff(std::string_view file, std::string_view old_bytes,
                         std::string_view new_bytes);

}  // namespace pdrchk::lint
