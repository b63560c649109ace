#include "intake/tree_walk.h"

#include <algorithm>
#include <vector>

#include "layout/text.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

class TreeWalk {
  public:
    TreeWalk(System& system, const WalkOptions& options,
             const std::function<bool(WalkFound)>& found)
        : system_(system),
          options_(options),
          found_(found),
          separator_(system.path_style().separators.front()) {}

    bool walk(const std::string& dir, const EntryFacts& facts) {
        std::vector<std::string> names;
        const IoStatus listed = system_.list_folder(dir, [&](std::string_view name) {
            names.emplace_back(name);
            return true;
        });
        if (!listed.ok()) {
            return found_({WalkFound::Kind::unlistable, shown_folder(dir), dir, listed.reason()});
        }
        std::sort(names.begin(), names.end());
        if (const std::string description = description_among(system_, dir, names);
            !description.empty()) {
            // The folder's names go with it, so that it need not be listed again.
            return found_({WalkFound::Kind::description, description, dir, {}, std::move(names)});
        }
        ancestors_.push_back(facts.id);
        const bool went_on = walk_names(dir, names);
        ancestors_.pop_back();
        return went_on;
    }

  private:
    bool walk_names(const std::string& dir, std::vector<std::string>& names) {
        for (std::string& name : names) {
            std::string path = dir + name;
            name = {};  // what is walked below no longer needs the names above
            const EntryFacts facts = system_.entry_facts(path);
            if (facts.kind == PathKind::regular_file && options_.want_candidates) {
                if (!found_({WalkFound::Kind::candidate, path, dir, {}})) {
                    return false;
                }
            } else if (facts.kind == PathKind::folder &&
                       (!facts.is_link || options_.follow_links)) {
                if (std::find(ancestors_.begin(), ancestors_.end(), facts.id) != ancestors_.end()) {
                    if (!found_({WalkFound::Kind::loop, path, dir,
                                 "a symbolic link back to a folder that holds it; not followed"})) {
                        return false;
                    }
                } else if (!walk(path + separator_, facts)) {
                    return false;
                }
            } else if (facts.link_circles && options_.follow_links) {
                if (!found_({WalkFound::Kind::loop, path, dir,
                             "a symbolic link in a circle of links; not followed"})) {
                    return false;
                }
            }
            // Pipes, devices and sockets are never opened; links to folders are not followed
            // unless asked.
        }
        return true;
    }

    std::string shown_folder(const std::string& dir) const {
        return dir.empty() ? std::string(".") : dir;
    }

    System& system_;
    const WalkOptions& options_;
    const std::function<bool(WalkFound)>& found_;
    char separator_;
    std::vector<FileId> ancestors_;
};

}  // namespace

std::string description_among(System& system, const std::string& dir,
                              const std::vector<std::string>& names) {
    std::string match;
    int matches = 0;
    for (const std::string& name : names) {
        if (!is_description_name(name)) {
            continue;
        }
        const std::string path = dir + name;
        if (!system.is_regular_file(path)) {
            continue;
        }
        if (name == kDescriptionName) {
            return path;
        }
        match = path;
        ++matches;
    }
    return matches == 1 ? match : std::string();
}

bool walk_tree(System& system, const std::string& root, const WalkOptions& options,
               const std::function<bool(WalkFound)>& found) {
    return TreeWalk(system, options, found)
        .walk(root, system.entry_facts(root.empty() ? "." : root));
}

}  // namespace pdrchk::lint
