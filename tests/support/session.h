// Whole runs of the program against a FakeSystem, and the screens they are expected to print.
#pragma once

#include <string>
#include <vector>

#include "support/fake_system.h"

namespace pdrchk::testing {

inline const std::string kBannerLine =
    "PDRCHK  Ver. 1.0B   README.PDR layout checker, free to copy\r\n";

// The lines, each ended by CR LF, then the banner.
std::string screen(const std::vector<std::string>& lines);

// The identifier of the description that support/description.h builds: cursor 67 +
// value_total 177 + line_total 1096 = 1340 = 0x53C (see walk_test).
inline const std::string kValidId = "PDRV053C";

// What a run prints before its findings or its success lines.
inline const std::vector<std::string> kLoopEnds{"", "LOOP ENDS"};

// `a` followed by `b`.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b);

class Session {
  public:
    // README.PDR in the current folder holds `bytes`.
    explicit Session(std::string bytes = {});

    // Runs the program with the command tail; gives what it printed.
    std::string run(const std::string& tail = {});
    std::string& file() { return system.files.at("README.PDR"); }

    FakeSystem system;
};

// The success lines of a run on README.PDR in the current folder.
std::vector<std::string> verified(const std::string& id);

}  // namespace pdrchk::testing
