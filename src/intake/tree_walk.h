// The walk of a tree of folders for submissions: each folder that holds a README.PDR (in any
// case) and every regular file outside them, which may be an archive. A folder with a
// description is a submission whose insides belong to it, so the walk does not go into it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"

namespace pdrchk::lint {

struct WalkFound {
    enum class Kind {
        description,  // `path` is the README.PDR of the folder `folder`
        candidate,    // `path` is a regular file outside every submission
        unlistable,   // the folder `path` cannot be listed; `reason` says why
        loop,         // the link `path` leads back to a folder the walk is inside, or round
                      // in a circle of links
        link_out,     // the link `path` leads out of the tree walked; not followed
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
};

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
