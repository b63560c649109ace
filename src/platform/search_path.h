// Looking a program's name up through a PATH-style list of folders, as a POSIX shell does.
// Header-only and free of system calls, so the tests can drive it on any system.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pdrchk {

// The first folder of `path_list` (separated by ':'; an empty entry is the current folder)
// that holds an executable `name`, joined with it; empty when none does. A name that holds a
// '/' is not searched: it is returned as it is.
inline std::string search_path(std::string_view name, std::string_view path_list,
                               const std::string& current_dir,
                               const std::function<bool(const std::string&)>& is_executable) {
    if (name.empty()) {
        return {};
    }
    if (name.find('/') != std::string_view::npos) {
        return std::string(name);
    }
    for (;;) {
        const std::size_t colon = path_list.find(':');
        std::string dir(path_list.substr(0, colon));
        if (dir.empty()) {
            dir = current_dir;
        }
        std::string candidate = dir.empty() || dir.back() == '/' ? dir : dir + '/';
        candidate += name;
        if (is_executable(candidate)) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return {};
        }
        path_list.remove_prefix(colon + 1);
    }
}

}  // namespace pdrchk
