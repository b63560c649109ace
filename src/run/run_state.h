// The shared records of one run: the walk's position, the work values of the field under
// examination, the findings and the two accumulators from which the identifier is made. The
// walk and every field rule receive them by reference; nothing else holds run state.
#pragma once

#include <cstdint>
#include <string>

#include "format/error_list.h"
#include "run/line_store.h"

namespace pdrchk {

class Console;

struct WalkPosition {
    std::int16_t cursor = 0;        // the line under examination; it only grows
    std::int16_t field_number = 0;  // the field being walked, 1 to 33
    std::int16_t walk_end = 0;      // the cursor after the last field
    std::int16_t end_limit = 0;     // the highest cursor the outcome accepts
    bool verify_mode = false;
};

// The field under examination, overwritten for each field.
struct WorkValues {
    std::string value_text;
    std::int16_t value_length = 0;
    bool space_after_title = false;
    std::string next_text;
    std::string limit_text;
};

struct Accumulators {
    std::int16_t value_total = 0;  // wraps modulo 65,536
    std::int32_t line_total = 0;
};

struct RunState {
    RunState(const LineStore& line_store, Console& out) : lines(line_store), console(out) {}

    const LineStore& lines;
    Console& console;  // for the one warning that is printed at once
    WalkPosition walk;
    WorkValues work;
    ErrorList errors;
    Accumulators totals;
    bool author_name_given = false;
};

}  // namespace pdrchk
