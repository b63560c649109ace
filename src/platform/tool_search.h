// Finding an external program by name: in the folders of a PATH-style list, then beside the
// program itself. Only absolute folders count: an empty or relative entry would find a
// program in the folder being scanned, which a stranger's submission may fill. Header-only and
// free of system calls, so the tests drive it with any list and any answer to "is it there".
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pdrchk {

struct ToolSearch {
    std::string_view path_list;         // the PATH variable's value
    char list_separator = ':';          // ';' on Windows
    std::string_view separators = "/";  // the characters that end a folder's name
    std::string own_folder;             // the program's own folder, ending in a separator, or empty
};

inline bool is_absolute_folder(std::string_view folder, std::string_view separators) {
    if (folder.empty()) {
        return false;
    }
    if (separators.find(folder.front()) != std::string_view::npos) {
        return true;
    }
    // A drive's folder: "C:\".
    return separators.size() > 1 && folder.size() >= 3 && folder[1] == ':' &&
           separators.find(folder[2]) != std::string_view::npos;
}

// The full path of `name` in the first folder that holds it as `is_program` says, or empty.
inline std::string find_tool(std::string_view name, const ToolSearch& search,
                             const std::function<bool(const std::string&)>& is_program) {
    std::string_view list = search.path_list;
    while (!list.empty()) {
        const std::size_t cut = list.find(search.list_separator);
        const std::string_view folder = list.substr(0, cut);
        list = cut == std::string_view::npos ? std::string_view() : list.substr(cut + 1);
        if (!is_absolute_folder(folder, search.separators)) {
            continue;
        }
        std::string candidate(folder);
        if (search.separators.find(candidate.back()) == std::string_view::npos) {
            candidate += search.separators.front();
        }
        candidate += name;
        if (is_program(candidate)) {
            return candidate;
        }
    }
    if (!search.own_folder.empty()) {
        std::string beside = search.own_folder + std::string(name);
        if (is_program(beside)) {
            return beside;
        }
    }
    return {};
}

}  // namespace pdrchk
