// Notes that explain a finding whose cause the author cannot see in an editor: line ends, a
// byte order mark, tabs, non-breaking and other invisible spaces, UTF-8 characters that count
// as several bytes, an "empty" line that holds spaces. Pure functions of the raw bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pdrchk::lint {

// What the finding that the notes explain is about; each topic has its own possible causes.
enum class HintTopic {
    line_too_long,   // the line holds more bytes than the limit
    bad_margin,      // the line does not start with the margin of spaces
    line_not_empty,  // an empty line is expected where this line stands
};

struct HintContext {
    HintTopic topic = HintTopic::line_too_long;
    int line_number = 1;  // 1-based, as the checker counts lines
};

// Notes for one line. `line` is the line's bytes without its line end (a CR, or CR LF); the
// whole line, not a prefix, so that lengths come out right. Empty when nothing is hidden.
std::vector<std::string> hints_for_line(std::string_view line, const HintContext& context);

// Notes about the file as a whole: the line ends it uses, when they are not all CR LF. Only
// the text before the first Ctrl-Z is looked at.
std::vector<std::string> hints_for_file(std::string_view file_bytes);

// The line ends of a text as the checker reads it: a CR ends a line (an LF right after it
// belongs to it), and a lone LF is an ordinary byte inside a line.
struct LineEndCounts {
    std::size_t cr_lf = 0;
    std::size_t cr_alone = 0;
    std::size_t lf_alone = 0;
    int first_lf_alone_line = 0;  // the checker's line that holds the first lone LF; 0: none
};
LineEndCounts count_line_ends(std::string_view text);

}  // namespace pdrchk::lint
