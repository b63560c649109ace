#include "run/outcome.h"

#include "format/text.h"
#include "run/console.h"
#include "run/messages.h"
#include "run/walk.h"
#include "stamp/stamp_writer.h"
#include "stamp/verification_id.h"

namespace pdrchk {
namespace {

Ending report_errors(const ErrorList& errors) {
    return fatal(errors.messages());
}

std::string_view what_became_of_the_file(StampState state) {
    switch (state) {
        case StampState::not_undone:
            return msg::kStampNotUndone;
        case StampState::not_safe:
            return msg::kStampNotSafe;
        default:
            return msg::kStampNotWrittenKept;
    }
}

Ending stamp_not_written(const std::string& description_path, const StampWrite& write) {
    std::string first = std::string(msg::kStampNotWritten) + printable(description_path);
    first += what_became_of_the_file(write.state);
    return fatal({first, write.reason});
}

// A stamped file must still fit the line store, or no later run could read it back.
bool stamp_would_overfill(const RunState& state, std::int16_t max_file_lines) {
    return state.lines.line_count() + kStampLineCount > max_file_lines;
}

}  // namespace

Ending decide_outcome(RunState& state, const OutcomeContext& context) {
    WalkPosition& walk = state.walk;
    walk.end_limit = static_cast<std::int16_t>(walk.walk_end + 1);
    if (!walk.verify_mode && scan_for_prior_stamp(state)) {
        return fatal({std::string(msg::kPreviouslyVerified)});
    }
    state.console.write_line("");
    state.console.write_line(msg::kLoopEnds);
    if (walk.cursor > walk.end_limit) {
        return invalid_format(walk.cursor);
    }
    if (state.errors.error_count() > 0) {
        return report_errors(state.errors);
    }
    if (!walk.verify_mode && stamp_would_overfill(state, context.max_file_lines)) {
        return too_many_lines(context.target.description_path, context.max_file_lines);
    }
    // Both modes count the lines up to walk_end, so a line after the last field's empty line
    // cannot make a stamp that its own re-verification rejects.
    const std::string id =
        make_verification_id(walk.walk_end, state.totals.value_total, state.totals.line_total);
    if (walk.verify_mode) {
        if (id != context.stored_id) {
            return fatal({std::string(msg::kVerificationFailed)});
        }
    } else {
        state.console.flush();
        const StampWrite write = append_stamp(context.target, state.lines, id);
        if (write.state != StampState::written) {
            return stamp_not_written(context.target.description_path, write);
        }
    }
    return success({std::string(msg::kVerified) + printable(context.target.description_path),
                    std::string(msg::kVerificationIdIs) + id});
}

}  // namespace pdrchk
