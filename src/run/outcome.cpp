#include "run/outcome.h"

#include "checks/message_table.h"
#include "checks/messages.h"
#include "layout/text.h"
#include "stamp/verification_id.h"

namespace pdrchk {
namespace {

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
bool stamp_would_overfill(const LineStore& lines, std::int16_t max_file_lines) {
    return lines.line_count() + static_cast<std::size_t>(kStampLineCount) >
           static_cast<std::size_t>(max_file_lines);
}

}  // namespace

Ending decide_outcome(const LineStore& lines, const WalkResult& walk, Console& console,
                      const OutcomeContext& context) {
    const bool verify_mode = context.stored_id.has_value();
    const std::string shown_path = printable(context.target.description_path);
    // The highest line at which a normal run may end: one line may follow the last field.
    const std::int32_t end_limit = walk.walk_end + 1;
    std::int32_t end = walk.walk_end;
    if (!verify_mode) {
        const TrailingScan trailing = scan_for_prior_stamp(lines, walk.walk_end);
        if (trailing.marker_found) {
            return finding_ending({FindingCode::previously_verified, trailing.end}, shown_path);
        }
        end = trailing.end;
    }
    console.write_line("");
    console.write_line(msg::kLoopEnds);
    if (end > end_limit) {
        return finding_ending({FindingCode::invalid_format, end}, shown_path);
    }
    if (!walk.findings.empty()) {
        return findings_ending(walk.findings, shown_path);
    }
    if (!verify_mode && stamp_would_overfill(lines, context.max_file_lines)) {
        return finding_ending({FindingCode::stamp_would_overfill, context.max_file_lines + 1, 1},
                              shown_path);
    }
    // Both modes count the lines up to walk_end, so a line after the last field's empty line
    // cannot make a stamp that its own re-verification rejects.
    const std::string id =
        make_verification_id(walk.walk_end, walk.totals.value_total, walk.totals.line_total);
    if (verify_mode) {
        if (id != *context.stored_id) {
            return finding_ending({FindingCode::verification_failed, 0}, shown_path);
        }
    } else {
        // What was printed so far reaches the reader before the file is touched.
        console.flush();
        const StampWrite write = append_stamp(context.target, lines, id);
        if (write.state != StampState::written) {
            return stamp_not_written(context.target.description_path, write);
        }
    }
    return success(
        {std::string(msg::kVerified) + shown_path, std::string(msg::kVerificationIdIs) + id});
}

}  // namespace pdrchk
