// README.PDR held for the whole run: opened once, locked, and known to be the file that its
// path leads to, so the stamp goes into the very file that was read and checked.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "pdrchk/ending.h"
#include "platform/system.h"

namespace pdrchk {

// How long a run waits for another run or program to release the file.
inline constexpr std::chrono::seconds kLockWait{10};
// How often the file may be found replaced under its name before the run gives up.
inline constexpr int kMaxReopens = 20;

struct HeldDescription {
    std::unique_ptr<HeldFile> file;
    IoStatus write_access = IoStatus::success();  // why the stamp cannot be written, if not
};

// Opens the description, for writing where it allows it, and takes `kind` of lock. When the
// path was given to another file while the run waited (another run renamed its stamped copy
// over it), the new file is opened and locked instead. Ends the run when the file cannot be
// opened (as a missing one) or stays locked by another holder.
std::optional<Ending> hold_description(System& system, const std::string& description_path,
                                       LockKind kind, HeldDescription& held);

}  // namespace pdrchk
