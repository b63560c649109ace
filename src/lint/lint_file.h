// One description file linted where it lies: opened, locked against a writer, read, linted,
// and with --fix or --diff fixed or shown fixed. What the caller prints, counts or reports of
// it is the caller's: the outcome is a value.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/line_store.h"
#include "lint/fixes.h"
#include "lint/lint_description.h"

namespace pdrchk {
class Folder;
class System;
}  // namespace pdrchk

namespace pdrchk::lint {

enum class FixMode { none, write, diff };

struct FileRequest {
    std::string path;  // also how the file is named in findings
    // The names beside it, for the file list's warnings; nothing when it stands alone.
    std::optional<std::vector<std::string>> neighbours = {};
    std::string own_name = {};
    FixMode fix = FixMode::none;
    // How long another process's lock is waited for before the file counts as locked.
    std::chrono::milliseconds lock_wait{0};
    // When given, the file is opened as `own_name` in this folder, not by its whole path.
    Folder* folder = nullptr;
    bool keep_values = false;  // as LintOptions's
};

enum class FileFate {
    linted,
    cannot_open,  // `reason` is the system's
    locked,       // another process held its lock for the whole wait
    cannot_read,
};

struct FileOutcome {
    FileFate fate = FileFate::linted;
    std::string reason;              // unless linted: why not
    LintResult result;               // what remains to report once the fixes are written
    LenientText text;                // as it was read, before any fix
    std::vector<std::string> notes;  // what became of the fixes, one line each
    std::string diff;                // with FixMode::diff: the fixes as a unified diff
};

FileOutcome lint_file(System& system, const FileRequest& request);

// A file larger than this is not rewritten by --fix: no description comes near it.
inline constexpr std::uint64_t kMaxFixedFileBytes = 1024 * 1024;

}  // namespace pdrchk::lint
