// The linter's bounded reading: the lines it holds are exactly those that pdrchk.exe reads,
// whatever the bytes, and its bounds stop it where they should.
#include "lint/description_text.h"

#include <gtest/gtest.h>

#include <random>

namespace pdrchk::testing {
namespace {

std::vector<std::string> lines_in(const LineStore& store) {
    std::vector<std::string> lines;
    for (std::int32_t n = 1; !store.is_past_end(n); ++n) {
        lines.emplace_back(store.line_at(n));
    }
    return lines;
}

// Random texts of every kind of line end, long and short lines, Ctrl-Z bytes; big enough to
// cross the reader's blocks.
TEST(DescriptionText, HoldsTheLinesThatPdrchkReads) {
    std::mt19937 random(4711);
    const std::string contents[] = {"", "x", std::string(70, 'y'), "a\nb", "\n", "  "};
    const std::string line_ends[] = {"\r\n", "\r", "\r\r\n", "\r\n"};
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const int lines = std::uniform_int_distribution<>(0, 150)(random);
        for (int line = 0; line < lines; ++line) {
            const std::string& content =
                contents[std::uniform_int_distribution<std::size_t>(0, 5)(random)];
            if (!content.empty()) {
                bytes += "     " + content;
            }
            bytes += line_ends[std::uniform_int_distribution<std::size_t>(0, 3)(random)];
        }
        if (std::uniform_int_distribution<>(0, 4)(random) == 0) {
            bytes +=
                "\x1a"
                "kept" +
                std::string(20000, 'k');
        }
        lint::MemoryFile file(bytes);
        LineStore strict;
        if (load_lines(file, 307, strict)) {
            continue;  // pdrchk.exe stops at a fault; only passing layouts are compared
        }
        const lint::DescriptionText text = lint::read_description(bytes);
        ++compared;
        ASSERT_EQ(lines_in(lint::lines_of(text)), lines_in(strict)) << "round " << round;
        lint::MemoryFile held(text.held);
        LineStore again;
        ASSERT_FALSE(load_lines(held, 307, again).has_value());
        EXPECT_EQ(again.extent().ends_with_line_end, strict.extent().ends_with_line_end);
    }
    EXPECT_GT(compared, 100) << "the generator must mostly make layouts that load";
}

TEST(DescriptionText, StopsAtItsBounds) {
    std::string many;
    for (int i = 0; i < 400; ++i) {
        many += "     a\r\n";
    }
    const lint::DescriptionText too_many = lint::read_description(many);
    EXPECT_EQ(too_many.lines.size(), lint::kMaxReadLines);
    EXPECT_TRUE(too_many.more_lines);

    const lint::DescriptionText long_line =
        lint::read_description("     a\r\n" + std::string(1 << 20, 'x') + "\r\n     b\r\n");
    EXPECT_TRUE(long_line.reading_stopped);
    EXPECT_EQ(long_line.lines.size(), 2U);
    EXPECT_EQ(long_line.held.size(), 8 + lint::kHeldLineBytes);

    const lint::DescriptionText tail = lint::read_description(
        "     a\r\n\x1a\x1a"
        "data");
    EXPECT_TRUE(tail.data_after_ctrl_z);
    EXPECT_EQ(tail.held, "     a\r\n");
    EXPECT_FALSE(lint::read_description("     a\r\n\x1a\x1a").data_after_ctrl_z);
}

}  // namespace
}  // namespace pdrchk::testing
