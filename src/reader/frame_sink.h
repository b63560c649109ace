// The walk's findings as the frames of the reader protocol (intake/reader_protocol.h), gathered
// for sending; the end frame is kept apart, so that a reader that ran out of memory can end
// without it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reader/archive_walk.h"

namespace pdrchk::lint {

class FrameSink final : public WalkSink {
  public:
    void description(std::string_view container, std::string_view name) override;
    void bytes(std::string_view chunk) override;
    void entry_end(bool capped, std::string_view fault) override;
    void name(std::string_view name) override;
    void end(bool is_archive, std::uint64_t unread, std::string_view fault) override;

    // The frames so far, the end frame not among them; the sender empties it.
    std::string& pending() { return pending_; }
    const std::string& end_frame() const { return end_; }

  private:
    std::string pending_;
    std::string end_;
};

}  // namespace pdrchk::lint
