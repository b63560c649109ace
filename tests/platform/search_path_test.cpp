// Finding the program through PATH when the system does not say where it is.
#include "platform/search_path.h"

#include <gtest/gtest.h>

#include <set>

namespace pdrchk::testing {
namespace {

TEST(SearchPath, TakesTheFirstFolderThatHoldsTheProgram) {
    const std::set<std::string> executables{"/opt/bin/pdrchk.exe", "/usr/bin/pdrchk.exe",
                                            "/work/pdrchk.exe"};
    const auto is_executable = [&](const std::string& path) {
        return executables.count(path) != 0;
    };
    struct Row {
        const char* name;
        const char* path_list;
        std::string found;
    };
    const Row rows[] = {
        {"pdrchk.exe", "/usr/local/bin:/opt/bin:/usr/bin", "/opt/bin/pdrchk.exe"},
        {"pdrchk.exe", "/usr/bin/", "/usr/bin/pdrchk.exe"},
        {"pdrchk.exe", "/nowhere::/usr/bin", "/work/pdrchk.exe"},  // empty: the current folder
        {"pdrchk.exe", "/usr/bin:", "/usr/bin/pdrchk.exe"},
        {"pdrchk.exe", "/nowhere:", "/work/pdrchk.exe"},
        {"pdrchk.exe", "", "/work/pdrchk.exe"},
        {"pdrchk.exe", "/nowhere", ""},
        {"./bin/pdrchk.exe", "/usr/bin", "./bin/pdrchk.exe"},  // a path is taken as it is
        {"", "/usr/bin", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(search_path(row.name, row.path_list, "/work", is_executable), row.found)
            << row.name << " in " << row.path_list;
    }
}

}  // namespace
}  // namespace pdrchk::testing
