// Finding an extractor: the PATH's absolute folders in order, then beside the program; an
// empty or relative entry (the folder being scanned, perhaps) never counts.
#include "platform/tool_search.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pdrchk {
namespace {

TEST(ToolSearch, FindsThePathsFirstAbsoluteFolderThenBesideTheProgram) {
    // Plain values, with the search made from them in the loop: GCC 12 for MinGW takes a
    // string inside a nested aggregate of an initializer list for one used uninitialized.
    struct Case {
        std::string_view path_list;
        char list_separator;
        std::string_view separators;
        std::string_view own_folder;
        std::set<std::string> there;
        std::string_view found;
    };
    const std::vector<Case> cases = {
        {"/usr/local/bin:/usr/bin",
         ':',
         "/",
         "/opt/pdrchk/",
         {"/usr/bin/7zz", "/opt/pdrchk/7zz"},
         "/usr/bin/7zz"},
        {"/usr/local/bin/:/usr/bin", ':', "/", "", {"/usr/local/bin/7zz"}, "/usr/local/bin/7zz"},
        {"", ':', "/", "/opt/pdrchk/", {"/opt/pdrchk/7zz"}, "/opt/pdrchk/7zz"},
        {"", ':', "/", "", {"/usr/bin/7zz"}, ""},
        {":.:bin:/usr/bin", ':', "/", "", {"7zz", "./7zz", "bin/7zz"}, ""},
        {"C:\\Tools;relative;D:/7-Zip",
         ';',
         "\\/",
         "C:\\PDRCHK\\",
         {"D:/7-Zip\\7zz", "C:\\PDRCHK\\7zz"},
         "D:/7-Zip\\7zz"},
        {"C:\\Tools;C:", ';', "\\/", "C:\\PDRCHK\\", {"C:\\PDRCHK\\7zz"}, "C:\\PDRCHK\\7zz"},
    };
    for (const Case& each : cases) {
        const ToolSearch search{each.path_list, each.list_separator, each.separators,
                                std::string(each.own_folder)};
        EXPECT_EQ(find_tool("7zz", search,
                            [&](const std::string& path) { return each.there.contains(path); }),
                  each.found)
            << each.path_list;
    }
}

}  // namespace
}  // namespace pdrchk
