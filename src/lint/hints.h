// Notes that explain a finding whose cause the author cannot see in an editor: line ends, a
// byte order mark, tabs, non-breaking and other invisible spaces, UTF-8 characters that count
// as several bytes, an "empty" line that holds spaces. Pure functions of the raw bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "layout/line_store.h"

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
    // The line's whole length in bytes when `line` holds only its first bytes; 0 when `line`
    // is the whole line.
    std::size_t whole_length = 0;
};

// Notes for one line. `line` is the line's bytes without its line end (a CR, or CR LF): the
// whole line, or its first bytes with `whole_length` set. Empty when nothing is hidden.
std::vector<std::string> hints_for_line(std::string_view line, const HintContext& context);

// Notes about the file as a whole: the line ends it uses, when they are not all CR LF. Only
// the text before the first Ctrl-Z is looked at.
std::vector<std::string> hints_for_file(std::string_view file_bytes);
// The same from the line ends that the lenient reading counted.
std::vector<std::string> hints_for_file(const LineEndCounts& counts);

// "57 LF" or "2 CR LF, 1 LF": the line ends counted, each kind that occurs.
std::string line_end_tally(const LineEndCounts& counts);

// The line ends of a text as the checker reads it.
LineEndCounts count_line_ends(std::string_view text);

}  // namespace pdrchk::lint
