// An archive reader that answers every request with the bytes a test gives it, for pdrlint's
// side of the reader protocol: what a broken or hostile reader could send.
#pragma once

#include <algorithm>
#include <string>
#include <utility>

#include "platform/system.h"

namespace pdrchk::testing {

class ScriptedReader final : public Helper {
  public:
    // `close_after`: the socket ends after the answer, as when the reader died.
    explicit ScriptedReader(std::string answer, bool close_after = false)
        : answer_(std::move(answer)), close_after_(close_after) {}

    IoStatus send(std::span<const char> /*bytes*/, HeldFile* /*file*/) override {
        at_ = 0;
        return IoStatus::success();
    }
    Received receive(std::span<char> buffer, std::chrono::milliseconds /*wait*/) override {
        if (at_ == answer_.size()) {
            return {close_after_ ? Received::State::closed : Received::State::timed_out, 0};
        }
        const std::size_t count = std::min(buffer.size(), answer_.size() - at_);
        std::copy_n(answer_.data() + at_, count, buffer.data());
        at_ += count;
        return {Received::State::data, count};
    }
    HelperEnding end(bool /*kill*/) override { return {true, 0, ""}; }

  private:
    std::string answer_;
    std::size_t at_ = 0;
    bool close_after_;
};

}  // namespace pdrchk::testing
