// The lenient reading: the lines it holds are exactly those that pdrchk.exe reads, whatever the
// bytes, its first fault is the one the strict reading stops at, and its bounds stop it where
// they should.
#include <gtest/gtest.h>

#include <random>

#include "layout/line_store.h"
#include "platform/memory_file.h"

namespace pdrchk::testing {
namespace {

constexpr std::int32_t kMaxFileLines = 307;

std::vector<std::string> lines_in(const LineStore& store) {
    std::vector<std::string> lines;
    for (std::int32_t n = 1; !store.is_past_end(n); ++n) {
        lines.emplace_back(store.line_at(n));
    }
    return lines;
}

// Random texts of every kind of line end, long and short lines, Ctrl-Z bytes; big enough to
// cross the reader's blocks.
TEST(LenientReading, HoldsTheLinesThatPdrchkReads) {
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
        MemoryFile file(bytes);
        LineStore strict;
        if (const std::optional<LineFault> fault = load_lines(file, kMaxFileLines, strict)) {
            // pdrchk.exe stops at a fault; only passing layouts are compared line by line.
            const LenientText text = load_lines_leniently(bytes, kMaxFileLines);
            ASSERT_FALSE(text.faults.empty()) << "round " << round;
            EXPECT_EQ(text.faults.front().kind, fault->kind) << "round " << round;
            EXPECT_EQ(text.faults.front().line, fault->line) << "round " << round;
            EXPECT_EQ(text.faults.front().column, fault->column) << "round " << round;
            continue;
        }
        const LenientText text = load_lines_leniently(bytes, kMaxFileLines);
        ++compared;
        ASSERT_EQ(lines_in(lines_of(text)), lines_in(strict)) << "round " << round;
        MemoryFile held(text.held);
        LineStore again;
        ASSERT_FALSE(load_lines(held, kMaxFileLines, again).has_value());
        EXPECT_EQ(again.extent().ends_with_line_end, strict.extent().ends_with_line_end);
    }
    EXPECT_GT(compared, 100) << "the generator must mostly make layouts that load";
}

TEST(LenientReading, StopsAtItsBounds) {
    std::string many;
    for (int i = 0; i < 400; ++i) {
        many += "     a\r\n";
    }
    const LenientText too_many = load_lines_leniently(many, kMaxFileLines);
    EXPECT_EQ(too_many.lines.size(), kMaxReadLines);
    EXPECT_TRUE(too_many.more_lines);

    const LenientText long_line = load_lines_leniently(
        "     a\r\n" + std::string(1 << 20, 'x') + "\r\n     b\r\n", kMaxFileLines);
    EXPECT_TRUE(long_line.reading_stopped);
    EXPECT_EQ(long_line.lines.size(), 2U);
    EXPECT_EQ(long_line.held.size(), 8 + kHeldLineBytes);

    const LenientText tail = load_lines_leniently(
        "     a\r\n\x1a\x1a"
        "data",
        kMaxFileLines);
    EXPECT_TRUE(tail.data_after_ctrl_z);
    EXPECT_EQ(tail.held, "     a\r\n");
    EXPECT_FALSE(load_lines_leniently("     a\r\n\x1a\x1a", kMaxFileLines).data_after_ctrl_z);
}

// Every line fault is kept, not only the first, each at its line and column.
TEST(LenientReading, KeepsEveryLineFault) {
    const std::string bytes = "     a\r\n" + std::string(80, 'x') + "\r\n   b\r\n\r\n  c\r\n";
    const LenientText text = load_lines_leniently(bytes, kMaxFileLines);
    ASSERT_EQ(text.faults.size(), 3U);
    EXPECT_EQ(text.faults[0].kind, LineFaultKind::line_too_long);
    EXPECT_EQ(text.faults[0].line, 2);
    EXPECT_EQ(text.faults[0].column, 76);
    EXPECT_EQ(text.faults[1].kind, LineFaultKind::bad_margin);
    EXPECT_EQ(text.faults[1].line, 3);
    EXPECT_EQ(text.faults[1].column, 4);
    EXPECT_EQ(text.faults[2].kind, LineFaultKind::bad_margin);
    EXPECT_EQ(text.faults[2].line, 5);
    EXPECT_EQ(text.faults[2].column, 3);

    std::string many;
    for (int i = 0; i < 400; ++i) {
        many += "     a\r\n";
    }
    const LenientText too_many = load_lines_leniently(many, kMaxFileLines);
    ASSERT_EQ(too_many.faults.size(), 1U);
    EXPECT_EQ(too_many.faults[0].kind, LineFaultKind::too_many_lines);
    EXPECT_EQ(too_many.faults[0].line, kMaxFileLines + 1);
}

// Each line's offset and whole length in the file, and the line ends counted over all of it,
// also past the bytes held of a long line; the reading crosses its blocks.
TEST(LenientReading, TellsWhereEachLineStandsAndHowItEnds) {
    const std::string long_line = "     " + std::string(40000, 'x') + "\ny";
    const std::string bytes = "     a\r\n\r" + long_line + "\r\n     b\n\r\n     c";
    const LenientText text = load_lines_leniently(bytes, kMaxFileLines);
    ASSERT_EQ(text.lines.size(), 5U);
    const std::uint64_t offsets[] = {0, 8, 9, 9 + long_line.size() + 2,
                                     9 + long_line.size() + 2 + 9};
    const std::size_t lengths[] = {6, 0, long_line.size(), 7, 6};
    for (std::size_t n = 0; n < 5; ++n) {
        EXPECT_EQ(text.lines[n].offset, offsets[n]) << "line " << n + 1;
        EXPECT_EQ(text.lines[n].length, lengths[n]) << "line " << n + 1;
        EXPECT_EQ(text.lines[n].has_line_end, n != 4) << "line " << n + 1;
        EXPECT_EQ(bytes.substr(offsets[n], 1), n == 1 ? "\r" : " ") << "line " << n + 1;
    }
    EXPECT_EQ(text.line_ends.cr_lf, 3U);
    EXPECT_EQ(text.line_ends.cr_alone, 1U);
    EXPECT_EQ(text.line_ends.lf_alone, 2U);
    EXPECT_EQ(text.line_ends.first_lf_alone_line, 3);
    EXPECT_EQ(lines_of(text).line_at(3), long_line.substr(0, kHeldLineBytes));
}

}  // namespace
}  // namespace pdrchk::testing
