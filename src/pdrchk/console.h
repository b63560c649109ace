// Console output: every line ends in CR LF on every system, the bell goes to the display and
// never into standard output, and every run ends with the banner.
#pragma once

#include <string>
#include <string_view>

#include "layout/layout.h"
#include "pdrchk/ending.h"

namespace pdrchk {

class System;

class Console {
  public:
    explicit Console(System& system) : system_(system) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console() { flush(); }

    void write_line(std::string_view text);
    // Hands what was written so far to standard output.
    void flush();
    void ring_bell();

    // Prints the ending's lines, sounds the bell when the run failed, then the banner.
    void finish(const Ending& ending);

  private:
    System& system_;
    std::string pending_;
};

}  // namespace pdrchk
