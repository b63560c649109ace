// The documentation cannot drift from the program: every text the program prints is in the
// message table, the table names no text the program does not print, the layout guide keeps
// the layout it describes, and the template holds every title in order.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "checks/field_table.h"
#include "layout/line_store.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kSource = PDRCHK_SOURCE_DIR;

// The program's message texts, as its message table defines them.
std::set<std::string> program_messages() {
    const std::string header = read_text(kSource + "/src/checks/messages.h");
    const std::regex definition(R"re(std::string_view\s+k\w+\s*=\s*"([^"]*)"\s*;)re");
    std::set<std::string> texts;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), definition);
         it != std::sregex_iterator(); ++it) {
        texts.insert((*it)[1].str());
    }
    return texts;
}

TEST(MessageTable, DocumentsEveryTextTheProgramPrints) {
    const std::set<std::string> texts = program_messages();
    ASSERT_GT(texts.size(), 60U);
    const std::string table = read_text(kSource + "/docs/messages.md");
    for (const std::string& text : texts) {
        EXPECT_NE(table.find("`" + text + "`"), std::string::npos)
            << "docs/messages.md lacks `" << text << "`";
    }
}

TEST(MessageTable, NamesNoTextTheProgramDoesNotPrint) {
    const std::set<std::string> texts = program_messages();
    std::ifstream table(kSource + "/docs/messages.md");
    const std::regex code_span("`([^`]*)`");
    int rows = 0;
    for (std::string row; std::getline(table, row);) {
        if (!row.starts_with("| `")) {
            continue;
        }
        ++rows;
        const std::string first_cell = row.substr(1, row.find(" | ") - 1);
        for (auto it = std::sregex_iterator(first_cell.begin(), first_cell.end(), code_span);
             it != std::sregex_iterator(); ++it) {
            EXPECT_EQ(texts.count((*it)[1].str()), 1U) << "not a message: " << (*it)[1].str();
        }
    }
    EXPECT_GT(rows, 50);
}

std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    EXPECT_EQ(start, bytes.size()) << "every line ends in CR LF";
    return lines;
}

TEST(LayoutGuide, KeepsTheLinesItDescribes) {
    const std::vector<std::string> lines = lines_of(read_text(kSource + "/docs/READPDR.FMT"));
    ASSERT_GT(lines.size(), 100U);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        EXPECT_LE(lines[n].size(), kMaxLineLength) << "line " << n + 1;
        EXPECT_TRUE(lines[n].empty() || lines[n].starts_with("     ")) << "line " << n + 1;
    }
    const std::string guide = read_text(kSource + "/docs/READPDR.FMT");
    for (std::int16_t field = 1; field <= kFieldCount; ++field) {
        EXPECT_NE(guide.find(title(field)), std::string::npos) << title(field);
    }
}

TEST(Template, HoldsEveryTitleInOrderWithItsEmptyLine) {
    const std::vector<std::string> lines = lines_of(read_text(kSource + "/examples/TEMPLATE.PDR"));
    ASSERT_EQ(lines.size(), 2U * kFieldCount);
    for (std::int16_t field = 1; field <= kFieldCount; ++field) {
        const auto at = static_cast<std::size_t>(2 * (field - 1));
        EXPECT_EQ(lines[at], "     " + std::string(title(field)));
        EXPECT_EQ(lines[at + 1], "");
    }
}

TEST(Template, FindsOnlyMissingValuesNoLayoutFault) {
    Session session(read_text(kSource + "/examples/TEMPLATE.PDR"));
    const std::string out = session.run();
    EXPECT_EQ(out.find("Invalid Field Title"), std::string::npos) << out;
    EXPECT_EQ(out.find("Empty line required"), std::string::npos) << out;
    EXPECT_NE(out.find("Program Name Required on Line 1\r\n"), std::string::npos) << out;
}

TEST(Example, PassesAsShippedWithoutAStamp) {
    const std::string example = read_text(kSource + "/examples/README.PDR");
    EXPECT_EQ(example.find("Verified # :"), std::string::npos);
    Session session(example);
    EXPECT_NE(session.run().find("PDRCHK successfuly verified README.PDR\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pdrchk::testing
