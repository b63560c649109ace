// What pdrchk.exe concludes about a description once its lines are read, before it writes
// anything: the verdict that both programs share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checks/findings.h"
#include "layout/line_store.h"
#include "verdict/walk.h"

namespace pdrchk {

struct Judgement {
    enum class Kind {
        passes,               // normal: it would be stamped; option V: the stamp verifies
        fails,                // `failures` say why, in the order printed after LOOP ENDS
        previously_verified,  // normal: a stamp stands after the fields; refused at once
        stopped,              // before LOOP ENDS: V found no stamp, or the walk lost the layout
    };
    Kind kind = Kind::fails;
    std::vector<Finding> failures;
    std::string id;   // passes: the identifier
    WalkResult walk;  // the walk judged; empty when V found no stamp to walk for
};

// The outcome of a walked description: for a normal run (no `stored_id`) or the option V.
Judgement judge_walk(const LineStore& lines, const WalkResult& walk,
                     const std::optional<std::string>& stored_id, std::int16_t max_file_lines);

// The whole verdict on loaded lines, the walk included, for a normal run or the option V
// (which first looks for the stamp): what both programs decide.
Judgement judge_lines(const LineStore& lines, bool verify, std::int16_t max_file_lines);

}  // namespace pdrchk
