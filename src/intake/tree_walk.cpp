#include "intake/tree_walk.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "layout/text.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

constexpr std::string_view kLinkOutReason = "a symbolic link out of the tree; not followed";
constexpr std::string_view kNoDescriptionReason = "no README.PDR in this folder";
constexpr std::string_view kEmptyFolderReason = "an empty folder";
// Upper case, as has_archive_name compares them.
constexpr std::array<std::string_view, 22> kArchiveEndings = {
    ".ZIP", ".7Z", ".RAR", ".TAR",  ".TGZ", ".TAZ", ".TBZ", ".TBZ2", ".TXZ", ".TZST", ".GZ",
    ".BZ2", ".XZ", ".ZST", ".LZMA", ".LZH", ".LHA", ".ARJ", ".CAB",  ".ISO", ".CPIO", ".Z"};

// The bracket expression at the start of `pattern` (past its "["): whether `c` is in its set,
// and how long it is with its closing "]"; 0 when it has none, and the "[" is then itself.
std::size_t bracket_length(std::string_view pattern, char c, bool& in_set) {
    std::size_t at = 0;
    const bool negated = at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^');
    if (negated) {
        ++at;
    }
    bool found = false;
    bool first = true;
    for (; at < pattern.size() && (first || pattern[at] != ']'); ++at, first = false) {
        if (at + 2 < pattern.size() && pattern[at + 1] == '-' && pattern[at + 2] != ']') {
            found = found || (pattern[at] <= c && c <= pattern[at + 2]);
            at += 2;
        } else {
            found = found || pattern[at] == c;
        }
    }
    if (at >= pattern.size()) {
        return 0;
    }
    in_set = found != negated;
    return at + 1;
}

class TreeWalk {
  public:
    TreeWalk(System& system, const std::string& root, const WalkOptions& options,
             const std::function<bool(WalkFound)>& found)
        : system_(system),
          options_(options),
          found_(found),
          separators_(system.path_style().separators),
          separator_(separators_.front()),
          root_(root),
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
        std::erase_if(names, [this](const std::string& name) { return excluded(name); });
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
        if (dir != root_ && is_submission(*folder, names)) {
            return found_({WalkFound::Kind::no_description, without_separator(dir), dir,
                           std::string(names.empty() ? kEmptyFolderReason : kNoDescriptionReason)});
        }
        ancestors_.push_back(facts.id);
        const bool went_on = walk_names(dir, *folder, names);
        ancestors_.pop_back();
        return went_on;
    }

  private:
    bool excluded(std::string_view name) const {
        return std::any_of(options_.excludes.begin(), options_.excludes.end(),
                           [name](const std::string& glob) { return matches_pattern(glob, name); });
    }

    // A folder without a description is a submission when it is empty or holds a file that is
    // no archive: such a file is part of a program, never a submission of its own.
    static bool is_submission(Folder& folder, const std::vector<std::string>& names) {
        return names.empty() || std::any_of(names.begin(), names.end(), [&](const auto& name) {
                   return !has_archive_name(name) &&
                          folder.entry_facts(name).kind == PathKind::regular_file;
               });
    }

    std::string without_separator(std::string dir) const {
        if (dir.size() > 1 && separators_.find(dir.back()) != std::string_view::npos) {
            dir.pop_back();
        }
        return dir;
    }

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
    std::string root_;
    std::string real_root_;
    std::vector<FileId> ancestors_;
};

}  // namespace

bool matches_pattern(std::string_view pattern, std::string_view name) {
    // The last "*" met and the place in `name` it was tried at: on a mismatch it takes one byte
    // more, so the match never goes back further than that.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_name = 0;
    while (n < name.size()) {
        bool in_set = false;
        std::size_t length = 0;
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            star_name = n;
            continue;
        }
        if (p < pattern.size() && pattern[p] == '[' &&
            (length = bracket_length(pattern.substr(p + 1), name[n], in_set)) != 0) {
            if (in_set) {
                p += length + 1;
                ++n;
                continue;
            }
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
            continue;
        }
        if (star == std::string_view::npos) {
            return false;
        }
        p = star;
        n = ++star_name;
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool has_archive_name(std::string_view name) {
    const std::string upper = upper_case(name);
    return std::any_of(kArchiveEndings.begin(), kArchiveEndings.end(),
                       [&](std::string_view ending) {
                           return upper.size() > ending.size() && upper.ends_with(ending);
                       });
}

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
