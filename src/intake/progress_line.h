// The progress line of a run over many descriptions, on standard error of a terminal:
// done / found, the rate, the time so far and what was done last.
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

    // Drawn once more than one description is found, and not sooner than a tick after the last;
    // only while the run is in the terminal's foreground.
    void draw(std::uint64_t done, std::uint64_t found, const std::string& current);
    // Removes the line, before other output and at the end.
    void erase();

  private:
    System& system_;
    bool enabled_;
    std::chrono::nanoseconds started_;
    std::chrono::nanoseconds last_drawn_{0};
    bool drawn_ = false;
};

}  // namespace pdrchk::lint
