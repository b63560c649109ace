// pdrlint --unstamp: a stamp's three lines removed from a description, so that an author who
// edits a stamped file can have pdrchk.exe stamp it again. The file is rewritten through the
// stamp's own guarded write: only the bytes that were read, all or nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "intake/settings.h"

namespace pdrchk {
class System;
}

namespace pdrchk::lint {

// The file's bytes without the stamp nearest its end (its three lines and their line ends);
// nothing when it holds no stamp.
std::optional<std::string> without_stamp(std::string_view bytes);

// Every PATH, a description or a folder holding README.PDR, unstamped; says on standard
// error what became of each. The exit status: 0, or 2 when one could not be read or written.
int run_unstamp(System& system, const Settings& settings);

}  // namespace pdrchk::lint
