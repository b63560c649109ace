/*
 * Turns TOML text into code prefixes and exclusion globs, matches folder entries against those
 * globs, and locates the nearest configuration by climbing from a folder towards the root.
 * find_config yields a path, read_config loads such a path in bounded chunks and passes the bytes
 * to parse_config, which sends the top-level keys through read_key one by one. The first fault
 * ends the parse and leaves an error and no configuration. The globs reach is_excluded and
 * regular_files_in as arguments; no state is kept between calls.
 */
#include "intake/config.h"

#include <algorithm>
#include <array>
#include <sstream>

#include <toml++/toml.h>

#include "format/utf8.h"
#include "intake/selection.h"
#include "platform/system.h"

namespace pdrchk::lint {
namespace {

constexpr std::string_view kSelectKey = "select";
constexpr std::string_view kIgnoreKey = "ignore";
constexpr std::string_view kExcludeFilesKey = "exclude-files";
constexpr std::string_view kGitFolder = ".git";
// No configuration comes near this; a larger file is not one.
constexpr std::size_t kMaxConfigBytes = 64 * 1024;
constexpr std::size_t kReadChunk = 4096;

// These go through glob_matches, so case is ignored and a pattern without wildcards covers just
// that whole name: Thumbs.db also excludes THUMBS.DB, but not MYTHUMBS.DB. The size in the type
// must follow the list.
constexpr std::array<std::string_view, 10> kBuiltInExclusions = {
    "*~",        "*.swp",       ".*.swp",    "*.bak",     ".editorconfig",
    "Thumbs.db", "desktop.ini", ".DS_Store", kConfigName, kHiddenConfigName,
};

// Folds ASCII letters alone, whatever the locale; the bytes of a multi-byte UTF-8 character pass
// unchanged.
constexpr char folded_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string located(std::string_view shown, const toml::source_region& where) {
    return std::string(shown) + ":" + std::to_string(where.begin.line);
}

std::string key_error(std::string_view shown, const toml::node& node, std::string_view key,
                      std::string_view what) {
    return located(shown, node.source()) + ": " + std::string(key) + ": " + std::string(what);
}

// The strings of a list, or of one comma list for the code keys; nothing when it is neither.
std::optional<std::vector<std::string>> strings_of(const toml::node& node, bool comma_list) {
    std::vector<std::string> strings;
    // One item that is not a string spoils the whole list. An empty array gives an empty vector,
    // which stays distinct from the nothing returned for a wrong type.
    if (const toml::array* array = node.as_array()) {
        for (const toml::node& item : *array) {
            const std::optional<std::string> text = item.value<std::string>();
            if (!text) {
                return std::nullopt;
            }
            strings.push_back(*text);
        }
        return strings;
    }
    // A lone string is kept as one element, commas included; codes_of leaves the splitting to
    // parse_code_list.
    if (const std::optional<std::string> text = node.value<std::string>(); text && comma_list) {
        strings.push_back(*text);
        return strings;
    }
    return std::nullopt;
}

// A code key's prefixes, or the error that names the entry matching no code.
std::optional<std::vector<std::string>> codes_of(std::string_view shown, const toml::node& node,
                                                 std::string_view key, std::string& error) {
    const std::optional<std::vector<std::string>> entries = strings_of(node, true);
    if (!entries) {
        error = key_error(shown, node, key, "expected a list of codes, such as [\"PDR5\"]");
        return std::nullopt;
    }
    std::vector<std::string> prefixes;
    for (const std::string& entry : *entries) {
        // List items take the same path as a lone string, so one item may itself hold several
        // codes. The first entry with an unknown code ends the reading.
        CodeList list = parse_code_list(entry);
        if (!list.unknown.empty()) {
            error = key_error(shown, node, key, "no such code: " + printable_name(list.unknown));
            return std::nullopt;
        }
        prefixes.insert(prefixes.end(), list.prefixes.begin(), list.prefixes.end());
    }
    return prefixes;
}

bool read_key(std::string_view shown, std::string_view key, const toml::node& node, Config& config,
              std::string& error) {
    if (key == kSelectKey || key == kIgnoreKey) {
        // codes_of signals failure by filling error, so error must be empty on entry; parse_config
        // ensures this by stopping at the first key that fails. An empty list ends up as an
        // engaged, empty optional, unlike a key that is absent.
        std::optional<std::vector<std::string>> codes = codes_of(shown, node, key, error);
        (key == kSelectKey ? config.select : config.ignore) = std::move(codes);
        return error.empty();
    }
    if (key == kExcludeFilesKey) {
        std::optional<std::vector<std::string>> globs = strings_of(node, false);
        if (!globs) {
            error = key_error(shown, node, key, "expected a list of globs, such as [\"*.txt\"]");
            return false;
        }
        config.exclude_files = std::move(*globs);
        return true;
    }
    error =
        key_error(shown, node, key, "unknown key (the keys are select, ignore and exclude-files)");
    return false;
}

// "[!a-z]" at `at`, "[" included: whether `c` is in the set; `end` is set past the "]".
// A "[" without its "]" is a plain character.
std::optional<bool> in_set(std::string_view glob, std::size_t at, char c, std::size_t& end) {
    std::size_t index = at + 1;
    const bool negated = index < glob.size() && glob[index] == '!';
    index += negated ? 1 : 0;
    bool found = false;
    bool first = true;
    // A "]" directly after "[" or "[!" is a member and not the end, which is what first is for:
    // "[]a]" holds "]" and "a".
    while (index < glob.size() && (glob[index] != ']' || first)) {
        first = false;
        char low = glob[index];
        char high = low;
        // A "-" makes a range when a character other than "]" follows it: "[a-c]" is a range,
        // while in "[a-]" the "-" stands for itself. Skipping two here and one below steps past
        // all three characters.
        if (index + 2 < glob.size() && glob[index + 1] == '-' && glob[index + 2] != ']') {
            high = glob[index + 2];
            index += 2;
        }
        const char folded = folded_case(c);
        found = found || (folded_case(low) <= folded && folded <= folded_case(high));
        ++index;
    }
    // The glob ran out before a closing "]"; end is left untouched and the caller compares the "["
    // literally.
    if (index >= glob.size()) {
        return std::nullopt;
    }
    end = index + 1;
    // For "[!a-c]" and "B", found and negated are both true, so the character is refused; for "x"
    // they differ and it is accepted.
    return found != negated;
}

// Walks both strings from g and n and succeeds when they are used up together. A star tries the
// rest of the glob at each remaining position by recursion; any other pattern element consumes
// exactly one byte of the name.
bool matches_from(std::string_view glob, std::size_t g, std::string_view name, std::size_t n) {
    while (g < glob.size()) {
        const char pattern = glob[g];
        if (pattern == '*') {
            // rest runs up to name.size() itself, so a star may take nothing or the whole tail.
            // For "*.bak" and "A.BAK", rest 0 fails on "A" and rest 1 matches.
            for (std::size_t rest = n; rest <= name.size(); ++rest) {
                if (matches_from(glob, g + 1, name, rest)) {
                    return true;
                }
            }
            return false;
        }
        // This must come after the star, which can still match at the end of the name, and before
        // name[n] is read.
        if (n == name.size()) {
            return false;
        }
        if (pattern == '?') {
            ++g;
            ++n;
            continue;
        }
        std::size_t end = g + 1;
        const std::optional<bool> set =
            pattern == '[' ? in_set(glob, g, name[n], end) : std::nullopt;
        const bool same = set ? *set : folded_case(pattern) == folded_case(name[n]);
        if (!same) {
            return false;
        }
        g = set ? end : g + 1;
        ++n;
    }
    return n == name.size();
}

// The folder above `folder` (which has no separator at its end, unless it is a root), or
// nothing at a root or the current folder.
std::optional<std::string> parent_of(const std::string& folder, std::string_view separators) {
    if (folder.empty()) {
        return std::nullopt;
    }
    const std::size_t last = folder.find_last_of(separators);
    // A relative name without a separator lies in the current folder, written as ""; the next call
    // then returns nothing, which ends the climb.
    if (last == std::string::npos) {
        return std::string();
    }
    if (last + 1 == folder.size()) {
        return std::nullopt;  // "/" or "C:\"
    }
    // A root keeps its separator, or it would turn into "" or a bare drive: "/home" gives "/" and
    // "C:\pdr" gives "C:\", while "/home/docs" gives "/home".
    const bool root = last == 0 || (last == 2 && folder[1] == ':');
    return folder.substr(0, root ? last + 1 : last);
}

std::string without_trailing_separators(std::string path, std::string_view separators) {
    // The last character is kept, so "/" remains the root; "docs//" becomes "docs", the form
    // parent_of expects.
    while (path.size() > 1 && separators.find(path.back()) != std::string_view::npos) {
        path.pop_back();
    }
    return path;
}

std::string entry_in(const std::string& folder, std::string_view name,
                     std::string_view separators) {
    // An empty folder gets no separator, since "/pdrlint.toml" would name the root instead of the
    // current folder.
    if (folder.empty() || separators.find(folder.back()) != std::string_view::npos) {
        return folder + std::string(name);
    }
    return folder + separators.front() + std::string(name);
}

}  // namespace

ConfigReading parse_config(std::string_view bytes, std::string_view shown) {
    ConfigReading reading;
    toml::table table;
    try {
        table = toml::parse(bytes, shown);
    } catch (const toml::parse_error& fault) {
        const toml::source_position at = fault.source().begin;
        reading.error = std::string(shown) + ":" + std::to_string(at.line) + ":" +
                        std::to_string(at.column) + ": " + std::string(fault.description());
        return reading;
    }
    Config config;
    for (const auto& [key, node] : table) {
        if (!read_key(shown, key.str(), node, config, reading.error)) {
            return reading;
        }
    }
    // Set once all keys have passed, so a caller cannot see a half-read configuration.
    reading.config = std::move(config);
    return reading;
}

std::span<const std::string_view> built_in_exclusions() {
    return kBuiltInExclusions;
}

bool glob_matches(std::string_view glob, std::string_view name) {
    return matches_from(glob, 0, name, 0);
}

bool is_excluded(std::string_view name, std::span<const std::string> globs) {
    for (const std::string_view glob : kBuiltInExclusions) {
        if (glob_matches(glob, name)) {
            return true;
        }
    }
    for (const std::string& glob : globs) {
        if (glob_matches(glob, name)) {
            return true;
        }
    }
    return false;
}

std::optional<std::vector<std::string>> regular_files_in(System& system, const std::string& folder,
                                                         std::span<const std::string> globs) {
    std::vector<std::string> names;
    const IoStatus listed = system.list_folder(folder, [&](std::string_view name) {
        names.emplace_back(name);
        return true;
    });
    if (!listed.ok()) {
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    std::erase_if(names, [&](const std::string& name) {
        // The two are joined without a separator, so a folder lacking its final one would make the
        // lookups ask for wrong paths. The kind is tested first, and the globs are tried on
        // regular files alone.
        return system.entry_facts(folder + name).kind != PathKind::regular_file ||
               is_excluded(name, globs);
    });
    return names;
}

std::optional<std::string> find_config(System& system, const std::string& folder,
                                       const std::string& home) {
    const std::string_view separators = system.path_style().separators;
    // Climbing needs the real path, because "" or a relative folder does not spell out what lies
    // above it. If it cannot be resolved, the given text is climbed instead: "a/b", then "a", then
    // "".
    const std::string real = system.real_path(folder.empty() ? "." : folder);
    std::optional<std::string> at =
        real.empty() ? without_trailing_separators(folder, separators) : real;
    const std::string real_home = home.empty() ? std::string() : system.real_path(home);
    while (at) {
        // The plain name wins over the hidden one when a folder holds both.
        for (const std::string_view name : {kConfigName, kHiddenConfigName}) {
            const std::string candidate = entry_in(*at, name, separators);
            if (system.is_regular_file(candidate)) {
                return candidate;
            }
        }
        // Tested after the folder's own candidates, so a configuration beside .git or in the home
        // folder still counts, while those further up do not. Anything but missing is enough, so
        // .git may also be a file. The home folder is resolved too because the comparison is by
        // exact text.
        const bool top =
            system.path_kind(entry_in(*at, kGitFolder, separators)) != PathKind::missing ||
            (!real_home.empty() && *at == real_home);
        at = top ? std::nullopt : parent_of(*at, separators);
    }
    return std::nullopt;
}

ConfigReading read_config(System& system, const std::string& path) {
    ConfigReading reading;
    OpenedFile opened = system.open_file(path, FileAccess::read);
    if (!opened.file) {
        reading.error = path + ": cannot be read (" + opened.write_access.reason() + ")";
        return reading;
    }
    std::string bytes;
    std::string chunk(kReadChunk, '\0');
    // The bound is inclusive so that a file of exactly 65536 bytes gets one more read, which finds
    // its end and lets it be parsed. One byte more ends the loop and gives the size error, with at
    // most one chunk read past the limit.
    while (bytes.size() <= kMaxConfigBytes) {
        const std::optional<std::size_t> got = opened.file->read(chunk);
        if (!got) {
            reading.error = path + ": cannot be read";
            return reading;
        }
        // A read of zero bytes marks the end of the file; an empty file is therefore parsed as a
        // configuration that sets nothing.
        if (*got == 0) {
            return parse_config(bytes, path);
        }
        bytes.append(chunk, 0, *got);
    }
    reading.error = path + ": larger than a configuration can be";
    return reading;
}

}  // namespace pdrchk::lint
