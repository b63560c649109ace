#include "verdict/judgement.h"

#include "stamp/guarded_write.h"
#include "stamp/prior_stamp.h"
#include "stamp/reverify.h"
#include "stamp/verification_id.h"

namespace pdrchk {
namespace {

Judgement failed(Finding finding) {
    return {Judgement::Kind::fails, {finding}, {}, {}};
}

Judgement stopped(Finding finding) {
    return {Judgement::Kind::stopped, {finding}, {}, {}};
}

// A stamped file must still fit the line store, or no later run could read it back.
bool stamp_would_overfill(const LineStore& lines, std::int16_t max_file_lines) {
    return lines.line_count() + static_cast<std::size_t>(kStampLineCount) >
           static_cast<std::size_t>(max_file_lines);
}

}  // namespace

Judgement judge_walk(const LineStore& lines, const WalkResult& walk,
                     const std::optional<std::string>& stored_id, std::int16_t max_file_lines) {
    const bool verify_mode = stored_id.has_value();
    if (walk.fatal) {
        return stopped(*walk.fatal);
    }
    // The highest line at which a normal run may end: one line may follow the last field.
    const std::int32_t end_limit = walk.walk_end + 1;
    std::int32_t end = walk.walk_end;
    if (!verify_mode) {
        const TrailingScan trailing = scan_for_prior_stamp(lines, walk.walk_end);
        if (trailing.marker_found) {
            return {Judgement::Kind::previously_verified,
                    {{FindingCode::previously_verified, trailing.end}},
                    {},
                    {}};
        }
        end = trailing.end;
    }
    if (end > end_limit) {
        return failed({FindingCode::invalid_format, end});
    }
    if (!walk.findings.empty()) {
        return {Judgement::Kind::fails, walk.findings, {}, {}};
    }
    if (!verify_mode && stamp_would_overfill(lines, max_file_lines)) {
        return failed({FindingCode::stamp_would_overfill, max_file_lines + 1, 1});
    }
    // Both modes count the lines up to walk_end, so a line after the last field's empty line
    // cannot make a stamp that its own re-verification rejects.
    std::string id =
        make_verification_id(walk.walk_end, walk.totals.value_total, walk.totals.line_total);
    if (verify_mode && id != *stored_id) {
        return failed({FindingCode::verification_failed, 0});
    }
    return {Judgement::Kind::passes, {}, std::move(id), {}};
}

Judgement judge_lines(const LineStore& lines, bool verify, std::int16_t max_file_lines) {
    std::optional<std::string> stored_id;
    if (verify) {
        const std::optional<FoundStamp> stamp = find_stamp(lines);
        if (!stamp) {
            return stopped({FindingCode::verification_failed, 0});
        }
        stored_id = stamp->stored_id;
    }
    WalkResult walk = walk_fields(lines);
    Judgement judgement = judge_walk(lines, walk, stored_id, max_file_lines);
    judgement.walk = std::move(walk);
    return judgement;
}

}  // namespace pdrchk
