/*
 * Turns the judgement of a walked file into the run's ending. Stopped and previously verified
 * files return early, before the loop-end line is printed; failing files return after it. Only a
 * passing file outside verify mode is stamped, and success is reported only once that write has
 * succeeded.
 */
#include "pdrchk/outcome.h"

#include "checks/message_table.h"
#include "checks/messages.h"
#include "layout/text.h"

namespace pdrchk {
namespace {

std::string_view what_became_of_the_file(WriteState state) {
    switch (state) {
        case WriteState::not_undone:
            return msg::kStampNotUndone;
        case WriteState::not_safe:
            return msg::kStampNotSafe;
        // The caller has already ruled out a written state, so this covers the remaining failures.
        default:
            return msg::kStampNotWrittenKept;
    }
}

Ending stamp_not_written(const std::string& description_path, const GuardedWrite& write) {
    std::string first = std::string(msg::kStampNotWritten) + printable(description_path);
    first += what_became_of_the_file(write.state);
    return fatal({first, write.reason});
}

}  // namespace

Ending decide_outcome(const LineStore& lines, const Judgement& judgement, Console& console,
                      const OutcomeContext& context) {
    const std::string shown_path = printable(context.target.description_path);
    if (judgement.kind == Judgement::Kind::stopped) {
        // Only the first failure is shown, and without a path. The list must hold at least one
        // entry, as front() on an empty vector is undefined.
        return finding_ending(judgement.failures.front(), {});
    }
    if (judgement.kind == Judgement::Kind::previously_verified) {
        return findings_ending(judgement.failures, shown_path);
    }
    console.write_line("");
    console.write_line(msg::kLoopEnds);
    if (judgement.kind == Judgement::Kind::fails) {
        return findings_ending(judgement.failures, shown_path);
    }
    if (!context.verify) {
        // What was printed so far reaches the reader before the file is touched.
        console.flush();
        // The write gets the path as it was given; the printable form is for messages only.
        const GuardedWrite write = append_stamp(context.target, lines, judgement.id);
        if (write.state != WriteState::written) {
            return stamp_not_written(context.target.description_path, write);
        }
    }
    // With verify set, control comes straight here and the file is left untouched.
    return success({std::string(msg::kVerified) + shown_path,
                    std::string(msg::kVerificationIdIs) + judgement.id});
}

}  // namespace pdrchk
