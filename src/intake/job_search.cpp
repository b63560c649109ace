#include "intake/job_search.h"

#include <algorithm>
#include <new>

#include "intake/tree_walk.h"
#include "platform/system.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

// "-" on the command line names standard input, shown in findings as "<stdin>".
constexpr std::string_view kStandardInputPath = "-";

Job::Kind job_kind_of(WalkFound::Kind kind) {
    switch (kind) {
        case WalkFound::Kind::candidate:
            return Job::Kind::candidate;
        case WalkFound::Kind::unlistable:
            return Job::Kind::unlistable;
        case WalkFound::Kind::loop:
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

bool JobSearch::in_shard(const std::string& path, std::string_view root) const {
    if (!settings_.shard) {
        return true;
    }
    const std::string_view relative =
        std::string_view(path).substr(std::min(root.size(), path.size()));
    return lint::in_shard(relative, *settings_.shard, system_.path_style().separators);
}

bool JobSearch::search_path(std::size_t index, const Push& push) {
    const std::string& name = settings_.paths[index];
    if (name == kStandardInputPath) {
        return push({Job::Kind::standard_input, std::string(kStandardInputName), {}, {}, index});
    }
    const PathStyle paths = system_.path_style();
    const PathKind kind = name.empty() ? PathKind::folder : system_.path_kind(name);
    if (kind == PathKind::regular_file) {
        return !in_shard(name, name) ||
               push({Job::Kind::named_file, name, directory_of(name, paths.separators), {}, index});
    }
    if (kind == PathKind::missing || kind == PathKind::other) {
        return push({Job::Kind::trouble,
                     name,
                     {},
                     kind == PathKind::missing
                         ? "no such file or folder"
                         : "not a regular file (a pipe or a device is never read)",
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
        return !in_shard(*found, folder) ||
               push({Job::Kind::description, *found, folder, {}, index});
    }
    return !in_shard(folder, folder) || push({Job::Kind::no_description, name.empty() ? "." : name,
                                              folder, "no README.PDR in this folder", index});
}

bool JobSearch::walk_path(std::size_t index, const std::string& folder, const Push& push) {
    walked_[index] = 1;
    // Without archive support the files are still offered: an archive among them gets a row
    // that says it was not read.
    const WalkOptions walk{settings_.follow, true};
    return walk_tree(system_, folder, walk, [&](WalkFound found) {
        if (!in_shard(found.path, folder)) {
            return true;
        }
        Job job{job_kind_of(found.kind), std::move(found.path), std::move(found.folder),
                std::move(found.reason), index};
        if (found.kind == WalkFound::Kind::description) {
            job.folder_names = std::move(found.names);
        }
        return push(std::move(job));
    });
}

}  // namespace pdrchk::lint
