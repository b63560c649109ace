// The walk of a tree of folders for submissions, each met exactly once. A folder that holds a
// README.PDR (in any case) or any regular file that is not an archive is a submission, and all
// below it belongs to it, so the walk does not go into it; an empty folder is a submission
// without a description. A folder that holds only folders and archives is a grouping folder:
// each file in it is a submission of its own and each folder in it is walked in turn. The
// folder walked from is always a grouping folder unless it holds a description, so a stray
// file beside the submissions of an intake is one row, not the whole intake.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"

namespace pdrchk::lint {

struct WalkFound {
    enum class Kind {
        description,     // `path` is the README.PDR of the folder `folder`
        candidate,       // `path` is a regular file outside every submission
        no_description,  // the folder `path` is a submission without a description
        unlistable,      // the folder `path` cannot be listed; `reason` says why
        loop,            // the link `path` leads back to a folder the walk is inside, or round
                         // in a circle of links
        link_out,        // the link `path` leads out of the tree walked; not followed
    };
    Kind kind = Kind::description;
    std::string path;
    std::string folder;  // with its trailing separator; empty for the current folder
    std::string reason;
    std::vector<std::string> names = {};  // of a description: its folder's names, sorted
    std::shared_ptr<Folder> held = {};    // of a description: its folder, held open
};

struct WalkOptions {
    bool follow_links = false;  // go into folders that symbolic links lead to
    bool want_candidates = false;
    // Names (shell patterns: *, ?, [...]) that the walk passes over as if they were not there.
    std::vector<std::string> excludes = {};
};

// Whether `name` matches the shell pattern `pattern`: "*" any run of bytes, "?" any one byte,
// "[...]" one of a set ("[!...]" none of it, "a-z" a range), any other byte itself.
bool matches_pattern(std::string_view pattern, std::string_view name);

// Whether a file is taken for an archive by its name when a folder is sorted into submission or
// grouping folder: .zip, .7z, .tar.gz and the other common endings, in any case.
bool has_archive_name(std::string_view name);

// The README.PDR among a folder's names: the exact name when it is a regular file, else the one
// regular file whose name differs only in case; empty when there is none or more than one.
std::string description_among(Folder& folder, const std::vector<std::string>& names);

// Walks the folder `root` (ending in a separator, or empty for the current folder) in path
// order. A folder whose names can be listed but not reached is found `unlistable`, with the
// system's reason; a README.PDR or a file that is a link out of the tree is found `link_out`,
// and never opened. Each folder's names are sorted bytewise, one folder at a time, so memory grows
// with the largest folder and the depth, never with the number of submissions. Calls `found` for
// each find until it returns false; false when it was stopped so.
bool walk_tree(System& system, const std::string& root, const WalkOptions& options,
               const std::function<bool(WalkFound)>& found);

}  // namespace pdrchk::lint
