// Finding an extractor: the PATH's absolute folders in order, then beside the program; an
// empty or relative entry (the folder being scanned, perhaps) never counts.
#include "platform/tool_search.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace pdrchk {
namespace {

TEST(ToolSearch, FindsThePathsFirstAbsoluteFolderThenBesideTheProgram) {
    struct Case {
        ToolSearch search;
        std::set<std::string> there;
        std::string found;
    };
    const std::vector<Case> cases = {
        {{"/usr/local/bin:/usr/bin", ':', "/", "/opt/pdrchk/"},
         {"/usr/bin/7zz", "/opt/pdrchk/7zz"},
         "/usr/bin/7zz"},
        {{"/usr/local/bin/:/usr/bin", ':', "/", ""}, {"/usr/local/bin/7zz"}, "/usr/local/bin/7zz"},
        {{"", ':', "/", "/opt/pdrchk/"}, {"/opt/pdrchk/7zz"}, "/opt/pdrchk/7zz"},
        {{"", ':', "/", ""}, {"/usr/bin/7zz"}, ""},
        {{":.:bin:/usr/bin", ':', "/", ""}, {"7zz", "./7zz", "bin/7zz"}, ""},
        {{"C:\\Tools;relative;D:/7-Zip", ';', "\\/", "C:\\PDRCHK\\"},
         {"D:/7-Zip\\7zz", "C:\\PDRCHK\\7zz"},
         "D:/7-Zip\\7zz"},
        {{"C:\\Tools;C:", ';', "\\/", "C:\\PDRCHK\\"}, {"C:\\PDRCHK\\7zz"}, "C:\\PDRCHK\\7zz"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(find_tool("7zz", each.search,
                            [&](const std::string& path) { return each.there.contains(path); }),
                  each.found)
            << each.search.path_list;
    }
}

}  // namespace
}  // namespace pdrchk
