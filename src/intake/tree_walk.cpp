#include "intake/tree_walk.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "layout/text.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

constexpr std::string_view kLinkOutReason = "a symbolic link out of the tree; not followed";

class TreeWalk {
  public:
    TreeWalk(System& system, const std::string& root, const WalkOptions& options,
             const std::function<bool(WalkFound)>& found)
        : system_(system),
          options_(options),
          found_(found),
          separators_(system.path_style().separators),
          separator_(separators_.front()),
          real_root_(system.real_path(root)) {}

    bool walk(const std::string& dir, const std::shared_ptr<Folder>& folder,
              const EntryFacts& facts) {
        std::vector<std::string> names;
        const IoStatus listed = folder->list([&](std::string_view name) {
            names.emplace_back(name);
            return true;
        });
        if (!listed.ok()) {
            return found_({WalkFound::Kind::unlistable, shown_folder(dir), dir, listed.reason()});
        }
        std::sort(names.begin(), names.end());
        if (const std::string name = description_among(*folder, names); !name.empty()) {
            const std::string description = dir + name;
            if (links_out(description, folder->entry_facts(name))) {
                return found_(
                    {WalkFound::Kind::link_out, description, dir, std::string(kLinkOutReason)});
            }
            // The folder's names go with it, so that it need not be listed again, and so does
            // the folder itself, so that the description is opened from it however deep it is.
            return found_(
                {WalkFound::Kind::description, description, dir, {}, std::move(names), folder});
        }
        ancestors_.push_back(facts.id);
        const bool went_on = walk_names(dir, *folder, names);
        ancestors_.pop_back();
        return went_on;
    }

  private:
    bool walk_names(const std::string& dir, Folder& folder, std::vector<std::string>& names) {
        for (std::string& name : names) {
            std::string path = dir + name;
            const EntryFacts facts = folder.entry_facts(name);
            if (!facts.trouble.empty()) {
                // Listed but not entered (no search permission): nothing in it can be reached.
                return found_({WalkFound::Kind::unlistable, shown_folder(dir), dir, facts.trouble});
            }
            if (facts.kind == PathKind::regular_file && options_.want_candidates) {
                const bool out = links_out(path, facts);
                if (!found_({out ? WalkFound::Kind::link_out : WalkFound::Kind::candidate, path,
                             dir, out ? std::string(kLinkOutReason) : std::string()})) {
                    return false;
                }
            } else if (facts.kind == PathKind::folder &&
                       (!facts.is_link || options_.follow_links)) {
                if (std::find(ancestors_.begin(), ancestors_.end(), facts.id) != ancestors_.end()) {
                    if (!found_({WalkFound::Kind::loop, path, dir,
                                 "a symbolic link back to a folder that holds it; not followed"})) {
                        return false;
                    }
                } else if (!walk_folder(folder, name, path + separator_, facts)) {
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

    bool walk_folder(Folder& parent, std::string& name, const std::string& dir,
                     const EntryFacts& facts) {
        const OpenedFolder opened = parent.open_folder(name);
        name = {};  // what is walked below no longer needs the names above
        if (!opened.folder) {
            return found_({WalkFound::Kind::unlistable, dir, dir, opened.status.reason()});
        }
        return walk(dir, opened.folder, facts);
    }

    // A link whose target lies outside the tree walked: a vendor's link to a file that only
    // the one who runs the intake may read must not have its facts reported.
    bool links_out(const std::string& path, const EntryFacts& facts) const {
        if (!facts.is_link) {
            return false;
        }
        const std::string target = system_.real_path(path);
        if (real_root_.empty() || target.size() <= real_root_.size() ||
            !target.starts_with(real_root_)) {
            return true;
        }
        return separators_.find(real_root_.back()) == std::string_view::npos &&
               separators_.find(target[real_root_.size()]) == std::string_view::npos;
    }

    std::string shown_folder(const std::string& dir) const {
        return dir.empty() ? std::string(".") : dir;
    }

    System& system_;
    const WalkOptions& options_;
    const std::function<bool(WalkFound)>& found_;
    std::string_view separators_;
    char separator_;
    std::string real_root_;
    std::vector<FileId> ancestors_;
};

}  // namespace

std::string description_among(Folder& folder, const std::vector<std::string>& names) {
    std::string match;
    int matches = 0;
    for (const std::string& name : names) {
        if (!is_description_name(name)) {
            continue;
        }
        if (!folder.is_regular_file(name)) {
            continue;
        }
        if (name == kDescriptionName) {
            return name;
        }
        match = name;
        ++matches;
    }
    return matches == 1 ? match : std::string();
}

bool walk_tree(System& system, const std::string& root, const WalkOptions& options,
               const std::function<bool(WalkFound)>& found) {
    const OpenedFolder opened = system.open_folder(root);
    const std::string shown = root.empty() ? std::string(".") : root;
    if (!opened.folder) {
        return found({WalkFound::Kind::unlistable, shown, root, opened.status.reason()});
    }
    return TreeWalk(system, root, options, found)
        .walk(root, opened.folder, system.entry_facts(root.empty() ? "." : root));
}

}  // namespace pdrchk::lint
