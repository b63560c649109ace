// Which bytes form a UTF-8 character: the unit for widths, columns and replacements.
#include "lint/utf8.h"

#include <gtest/gtest.h>

#include "row_name.h"

namespace pdrchk::lint {
namespace {

struct CharacterRow {
    const char* name;
    // The view is built from a literal and ends at its first NUL, so a row cannot hold a zero
    // byte.
    std::string_view bytes;
    std::size_t length;  // 0: not a multibyte character
    char32_t code_point;
};

class MultibyteCharacter : public ::testing::TestWithParam<CharacterRow> {};

TEST_P(MultibyteCharacter, IsRecognisedOnlyWhenValid) {
    const CharacterRow& row = GetParam();
    const std::optional<Utf8Character> character = multibyte_character_at(row.bytes, 0);
    // A byte that starts no valid multibyte character still has length 1, so a loop that steps by
    // this length moves on.
    if (row.length == 0) {
        EXPECT_FALSE(character.has_value());
        EXPECT_EQ(character_length_at(row.bytes, 0), 1U);
        return;
    }
    ASSERT_TRUE(character.has_value());
    EXPECT_EQ(character->length, row.length);
    EXPECT_EQ(character->code_point, row.code_point);
    EXPECT_EQ(character_length_at(row.bytes, 0), row.length);
}

// F4 8F BF BF decodes to 0x10FFFF and is accepted; F4 90 80 80 would be 0x110000 and is refused.
// C0 AF would spell 0x2F in two bytes where one is enough. The x after the dash shows that bytes
// beyond the character do not lengthen it.
INSTANTIATE_TEST_SUITE_P(
    Utf8, MultibyteCharacter,
    ::testing::Values(CharacterRow{"Ascii", "a", 0, 0},
                      CharacterRow{"NoBreakSpace", "\xC2\xA0", 2, 0xA0},
                      CharacterRow{"EmDash", "\xE2\x80\x94x", 3, 0x2014},
                      CharacterRow{"Emoji", "\xF0\x9F\x98\x80", 4, 0x1F600},
                      CharacterRow{"LastCodePoint", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
                      CharacterRow{"BeyondLastCodePoint", "\xF4\x90\x80\x80", 0, 0},
                      CharacterRow{"LoneLatin1Byte", "\xA0", 0, 0},
                      CharacterRow{"Latin1LetterBeforeSpace", "\xE9 ", 0, 0},
                      CharacterRow{"CutShort", "\xE2\x80", 0, 0},
                      CharacterRow{"OverlongSlash", "\xC0\xAF", 0, 0},
                      CharacterRow{"OverlongThreeBytes", "\xE0\x80\xAF", 0, 0},
                      CharacterRow{"Surrogate", "\xED\xA0\x80", 0, 0},
                      CharacterRow{"ContinuationFirst", "\x80\x80", 0, 0}),
    RowName());

TEST(TextBeforeCtrlZ, EndsAtTheFirstCtrlZ) {
    // The literal is split because a c directly after \x1A would be read as one more hex digit.
    // The second Ctrl-Z plays no part in the result.
    EXPECT_EQ(text_before_ctrl_z("ab\x1A"
                                 "c\x1A"),
              "ab");
    EXPECT_EQ(text_before_ctrl_z("abc"), "abc");
    EXPECT_EQ(text_before_ctrl_z("\x1A"), "");
}

}  // namespace
}  // namespace pdrchk::lint
