// The progress line of a run over many submissions, on standard error of a terminal:
// done / found ("≥" before the count while the walk is still finding more), the rate, the
// time so far and what was done last.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace pdrchk {
class System;
}

namespace pdrchk::lint {

// Redrawn at most this often.
inline constexpr std::chrono::milliseconds kProgressTick{100};

class ProgressLine {
  public:
    ProgressLine(System& system, bool enabled, std::chrono::nanoseconds started);

    // Drawn once more than one submission is found, and not sooner than a tick after the last
    // drawing, even when the line was erased in between for other output; only while the run
    // is in the terminal's foreground. `all_found`: the walk has ended, so `found` is the total.
    void draw(std::uint64_t done, std::uint64_t found, bool all_found, const std::string& current);
    // Removes the line, before other output and at the end.
    void erase();

  private:
    System& system_;
    bool enabled_;
    std::chrono::nanoseconds started_;
    std::chrono::nanoseconds last_drawn_{0};
    bool ever_drawn_ = false;
    bool drawn_ = false;  // on the screen now
};

}  // namespace pdrchk::lint
