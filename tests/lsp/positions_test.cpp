// Byte columns in a line and the protocol's characters, both ways, in both encodings: ASCII,
// characters of two, three and four bytes, and bytes that are not UTF-8, each of which a
// client shows as one replacement character.
#include "lsp/positions.h"

#include <gtest/gtest.h>

namespace pdrchk::testing {
namespace {

using lsp::PositionEncoding;

struct ColumnRow {
    std::string_view name;
    std::string line;
    std::size_t byte_offset;
    int utf8_units;
    int utf16_units;
};

// GoogleTest names a row by its name, not its bytes.
void PrintTo(const ColumnRow& row, std::ostream* out) {
    *out << row.name;
}

class Columns : public ::testing::TestWithParam<ColumnRow> {};

TEST_P(Columns, ConvertExactlyBothWays) {
    const ColumnRow& row = GetParam();
    EXPECT_EQ(lsp::units_before(row.line, row.byte_offset, PositionEncoding::utf8), row.utf8_units);
    EXPECT_EQ(lsp::units_before(row.line, row.byte_offset, PositionEncoding::utf16),
              row.utf16_units);
    EXPECT_EQ(lsp::byte_offset_of(row.line, row.utf8_units, PositionEncoding::utf8),
              row.byte_offset);
    EXPECT_EQ(lsp::byte_offset_of(row.line, row.utf16_units, PositionEncoding::utf16),
              row.byte_offset);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Columns,
    ::testing::Values(ColumnRow{"Ascii", "     :VERSION: 1.0", 15, 15, 15},
                      ColumnRow{"AfterTwoByte", "caf\xc3\xa9 x", 6, 6, 5},
                      ColumnRow{"AfterThreeByteDash", "a \xe2\x80\x94 b", 6, 6, 4},
                      ColumnRow{"AfterFourByte", "\xf0\x9f\x98\x80!", 4, 4, 2},
                      ColumnRow{"AfterStrayByte", "\x82x", 1, 3, 1},
                      ColumnRow{"AfterTruncatedCharacter", "\xe2\x80x", 2, 6, 2},
                      ColumnRow{"AfterStrayAndValid", "\xff\xc3\xa9\xfe", 4, 8, 3},
                      ColumnRow{"AfterEncodedSurrogate", "\xed\xa0\x80.", 3, 9, 3},
                      ColumnRow{"LineEnd", "\xc3\xa9\xc3\xa9", 4, 4, 2}),
    [](const ::testing::TestParamInfo<ColumnRow>& row) { return std::string(row.param.name); });

TEST(Columns, AnOffsetInsideACharacterRoundsToItsEdges) {
    const std::string line = "a\xe2\x80\x94z";
    EXPECT_EQ(lsp::units_before(line, 2, PositionEncoding::utf16), 1);
    EXPECT_EQ(lsp::units_before(line, 2, PositionEncoding::utf16, true), 2);
    // A count inside a character (UTF-8 units 2 and 3 of the dash) gives its start.
    EXPECT_EQ(lsp::byte_offset_of(line, 2, PositionEncoding::utf8), 1);
    EXPECT_EQ(lsp::byte_offset_of(line, 99, PositionEncoding::utf8), line.size());
}

TEST(LineIndex, SplitsAtEveryLineEndAndClampsPositions) {
    const std::string text = "ab\r\ncd\ref\ngh";
    const lsp::LineIndex index(text);
    EXPECT_EQ(index.line_count(), 4);
    EXPECT_EQ(index.line(text, 1), "cd");
    EXPECT_EQ(index.line(text, 3), "gh");
    EXPECT_EQ(index.offset_of(text, {1, 1}, PositionEncoding::utf16), 5U);
    EXPECT_EQ(index.offset_of(text, {0, 40}, PositionEncoding::utf16), 2U);  // the line's end
    EXPECT_EQ(index.offset_of(text, {9, 0}, PositionEncoding::utf16), text.size());
    EXPECT_EQ(index.position_of(text, 3, PositionEncoding::utf16), (lsp::Position{0, 2}));
    EXPECT_EQ(index.position_of(text, 10, PositionEncoding::utf16), (lsp::Position{3, 0}));
}

}  // namespace
}  // namespace pdrchk::testing
