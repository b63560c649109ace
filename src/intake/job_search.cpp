#include "intake/job_search.h"

#include <algorithm>
#include <new>

#include "intake/tree_walk.h"
#include "layout/text.h"
#include "platform/system.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

constexpr std::string_view kNoSubmissionReason = "no submission in this folder";
// "-" on the command line names standard input, shown in findings as "<stdin>".
constexpr std::string_view kStandardInputPath = "-";

Job::Kind job_kind_of(WalkFound::Kind kind) {
    switch (kind) {
        case WalkFound::Kind::candidate:
            return Job::Kind::candidate;
        case WalkFound::Kind::unlistable:
            return Job::Kind::unlistable;
        case WalkFound::Kind::no_description:
            return Job::Kind::no_description;
        case WalkFound::Kind::loop:
        case WalkFound::Kind::link_out:
            return Job::Kind::loop;
        case WalkFound::Kind::description:
            break;
    }
    return Job::Kind::description;
}

}  // namespace

JobSearch::JobSearch(System& system, const Settings& settings)
    : system_(system), settings_(settings), walked_(settings.paths.size(), 0) {}

void JobSearch::search(const Push& push) {
    try {
        for (std::size_t index = 0; index < settings_.paths.size(); ++index) {
            if (!search_path(index, push)) {
                return;
            }
        }
    } catch (const std::bad_alloc&) {
        push({Job::Kind::trouble, {}, {}, "out of memory", 0});
    }
}

// The key of a submission is its path below its PATH; a PATH that is itself the submission (a
// file, a folder without -r, or the description of the folder walked) is keyed by its own name,
// or every such PATH would fall in the same shard.
bool JobSearch::in_shard(const std::string& path, std::string_view root,
                         std::size_t path_index) const {
    if (!settings_.shard) {
        return true;
    }
    const std::string_view separators = system_.path_style().separators;
    std::string_view relative = std::string_view(path).substr(std::min(root.size(), path.size()));
    if (relative.empty() || upper_case(std::string(relative)) == kDescriptionName) {
        relative = settings_.paths[path_index];
        while (relative.size() > 1 && separators.find(relative.back()) != std::string_view::npos) {
            relative.remove_suffix(1);
        }
    }
    return lint::in_shard(relative, *settings_.shard, separators);
}

// Why a PATH leads nowhere: most often it is not there, but it may be too long for the system
// or lie in a folder that may not be entered.
std::string JobSearch::why_missing(const std::string& name) const {
    const EntryFacts facts = system_.entry_facts(name);
    if (facts.name_too_long) {
        return "file name too long";
    }
    return facts.trouble.empty() ? "no such file or folder" : facts.trouble;
}

bool JobSearch::search_path(std::size_t index, const Push& push) {
    const std::string& name = settings_.paths[index];
    if (name == kStandardInputPath) {
        return push({Job::Kind::standard_input, std::string(kStandardInputName), {}, {}, index});
    }
    const PathStyle paths = system_.path_style();
    const PathKind kind = name.empty() ? PathKind::folder : system_.path_kind(name);
    if (kind == PathKind::regular_file) {
        return !in_shard(name, name, index) ||
               push({Job::Kind::named_file, name, directory_of(name, paths.separators), {}, index});
    }
    if (kind == PathKind::missing) {
        return push({Job::Kind::trouble, name, {}, why_missing(name), index});
    }
    if (kind == PathKind::other) {
        return push({Job::Kind::trouble,
                     name,
                     {},
                     "not a regular file (a pipe or a device is never read)",
                     index});
    }
    std::string folder = name;
    if (!folder.empty() && paths.separators.find(folder.back()) == std::string::npos) {
        folder += paths.separators.front();
    }
    if (settings_.recursive) {
        return walk_path(index, folder, push);
    }
    if (std::optional<std::string> found = locate_description(system_, folder)) {
        return !in_shard(*found, folder, index) ||
               push({Job::Kind::description, *found, folder, {}, index});
    }
    return !in_shard(folder, folder, index) ||
           push({Job::Kind::no_description, name.empty() ? "." : name, folder,
                 "no README.PDR in this folder", index});
}

bool JobSearch::walk_path(std::size_t index, const std::string& folder, const Push& push) {
    walked_[index] = 1;
    // Without archive support the files are still offered: an archive among them gets a row
    // that says it was not read.
    const WalkOptions walk{settings_.follow, true, settings_.excludes};
    bool any = false;
    const bool went_on = walk_tree(system_, folder, walk, [&](WalkFound found) {
        any = true;
        if (!in_shard(found.path, folder, index)) {
            return true;
        }
        Job job{job_kind_of(found.kind), std::move(found.path), std::move(found.folder),
                std::move(found.reason), index};
        if (found.kind == WalkFound::Kind::description) {
            job.folder_names = std::move(found.names);
            job.held_folder = std::move(found.held);
        }
        return push(std::move(job));
    });
    if (!went_on || any) {
        return went_on;
    }
    // A mistyped or empty PATH must not look like an intake that passed.
    walked_[index] = 0;
    const std::string& name = settings_.paths[index];
    return push({Job::Kind::trouble,
                 name.empty() ? "." : name,
                 {},
                 std::string(kNoSubmissionReason),
                 index});
}

}  // namespace pdrchk::lint
