// pdrlint's configuration file, pdrlint.toml or .pdrlint.toml: the codes a run shows and the
// folder entries that the file list's cross-check ignores. It is looked for in the
// description's folder and its parents, up to the first folder that holds .git or the
// user's home. Its bytes are parsed here without the system; only the look-up reads files.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdrchk {
class System;
}

namespace pdrchk::lint {

inline constexpr std::string_view kConfigName = "pdrlint.toml";
inline constexpr std::string_view kHiddenConfigName = ".pdrlint.toml";

// What a configuration file sets; a key it leaves out is nothing.
struct Config {
    std::optional<std::vector<std::string>> select;  // upper-case prefixes, as CodeList
    std::optional<std::vector<std::string>> ignore;
    std::vector<std::string> exclude_files;  // globs of folder entries
};

// A configuration, or why it is malformed: "FILE:LINE: KEY: what is wrong" (a fault of the
// TOML itself names its line and column instead of a key).
struct ConfigReading {
    std::optional<Config> config;
    std::string error;
};

// `shown` names the file in the error.
ConfigReading parse_config(std::string_view bytes, std::string_view shown);

// The folder entries that are never expected in a file list: editors' and systems' leftovers,
// and the configuration file.
std::span<const std::string_view> built_in_exclusions();

// Whether `name` matches the glob: "*" any run of characters, "?" one, "[abc]", "[a-z]" and
// "[!abc]" one of a set; letters compare ignoring case, as the file list's names do.
bool glob_matches(std::string_view glob, std::string_view name);

bool is_excluded(std::string_view name, std::span<const std::string> globs);

// The regular files of `folder` (ending in a separator, or "" for the current one) that a file
// list there is compared with: sorted, none that is_excluded names. Nothing when it cannot be
// listed.
std::optional<std::vector<std::string>> regular_files_in(System& system, const std::string& folder,
                                                         std::span<const std::string> globs);

// The configuration file that applies to a description in `folder` ("" for the current
// one): the path of the nearest, or nothing. `home` is the user's home folder, "" if unknown.
std::optional<std::string> find_config(System& system, const std::string& folder,
                                       const std::string& home);

// The whole of a configuration file, read through the system; an error as parse_config
// gives one when it cannot be read or is larger than any configuration.
ConfigReading read_config(System& system, const std::string& path);

}  // namespace pdrchk::lint
