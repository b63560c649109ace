// The jobs of a run, found on the command line and by the walk of each PATH: on its own
// thread, while the workers check what it has found.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intake/settings.h"

namespace pdrchk {
class Folder;
class System;
}  // namespace pdrchk

namespace pdrchk::lint {

// How standard input, "-" on the command line, is named in findings and the report.
inline constexpr std::string_view kStandardInputName = "<stdin>";

// One thing to check.
struct Job {
    enum class Kind {
        description,     // `path` is a description in the folder `folder`
        named_file,      // a regular file the command line names: a description or an archive
        candidate,       // a regular file found by the walk: checked when it is an archive
        unlistable,      // a folder that cannot be listed
        loop,            // a link back into the walk, or out of its tree
        trouble,         // a PATH that names nothing to read
        no_description,  // a folder PATH without a README.PDR
        standard_input,  // "-": one description read from standard input
    };
    Kind kind = Kind::description;
    std::string path;
    std::string folder;
    std::string reason;
    std::size_t path_index = 0;  // which PATH it came from
    // The names in `folder`, sorted, when the walk listed it; else it is listed when checked.
    std::optional<std::vector<std::string>> folder_names = {};
    // The folder of a description found by the walk, held open: the file and its neighbours
    // are reached from it, whatever the length of the whole path.
    std::shared_ptr<Folder> held_folder = {};
    bool last_try = false;  // a file found locked is tried once more, at the end of the scan
};

class JobSearch {
  public:
    using Push = std::function<bool(Job)>;

    JobSearch(System& system, const Settings& settings);

    // Pushes the jobs of every PATH in order; stops when a push says so.
    void search(const Push& push);
    // Whether the PATH was a folder walked with -r; read once the search has ended.
    bool walked(std::size_t path_index) const { return walked_[path_index] != 0; }

  private:
    bool search_path(std::size_t index, const Push& push);
    std::string why_missing(const std::string& name) const;
    bool walk_path(std::size_t index, const std::string& folder, const Push& push);
    bool in_shard(const std::string& path, std::string_view root, std::size_t path_index) const;

    System& system_;
    const Settings& settings_;
    std::vector<char> walked_;
};

}  // namespace pdrchk::lint
