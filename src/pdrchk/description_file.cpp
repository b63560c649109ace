#include "pdrchk/description_file.h"

#include "checks/messages.h"
#include "layout/text.h"

namespace pdrchk {
namespace {

Ending lock_busy(const std::string& description_path) {
    return fatal({std::string(msg::kLockBusy) + printable(description_path) +
                  std::string(msg::kLockBusyWhy)});
}

bool still_named_by(System& system, const std::string& description_path, HeldFile& file) {
    const std::optional<FileFacts> facts = file.facts();
    const std::optional<FileId> named = system.file_id(description_path);
    // Where identities cannot be queried, the file that was opened is the one there is.
    return !facts || (named && *named == facts->id);
}

}  // namespace

std::optional<Ending> hold_description(System& system, const std::string& description_path,
                                       LockKind kind, HeldDescription& held) {
    for (int attempt = 0; attempt <= kMaxReopens; ++attempt) {
        // Only a run that may stamp opens the file for writing.
        OpenedFile opened =
            system.open_file(description_path, kind == LockKind::exclusive ? FileAccess::read_write
                                                                           : FileAccess::read);
        if (!opened.file) {
            return fatal({std::string(msg::kNotFound)});
        }
        // A handle that cannot write takes a shared lock: it only has to keep a stamp from
        // being read half-written.
        const LockKind lock = opened.write_access.ok() ? kind : LockKind::shared;
        if (!opened.file->lock(lock, kLockWait)) {
            return lock_busy(description_path);
        }
        if (still_named_by(system, description_path, *opened.file)) {
            held = {std::move(opened.file), std::move(opened.write_access)};
            return std::nullopt;
        }
    }
    return lock_busy(description_path);
}

}  // namespace pdrchk
