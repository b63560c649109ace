// Which bytes form a UTF-8 character: the unit for widths, columns and replacements.
#include "format/utf8.h"

#include <gtest/gtest.h>

#include "support/row_name.h"

namespace pdrchk::lint {
namespace {

// Holds the byte-level rules for text taken from names and files: which sequences count as one
// character, how a name is made printable, and where text ends at a Ctrl-Z byte. The first two are
// tables, each row giving input bytes and the expected answer, run through a parameterised test
// that names its cases with RowName. Rows are compared by exact bytes, so a change to the decoder
// shows up both as a wrong length and as a wrong escape in a printed name.
struct CharacterRow {
    const char* name;
    std::string_view bytes;
    std::size_t length;  // 0: not a multibyte character
    char32_t code_point;
};

// Rows print by their name, not as bytes.
void PrintTo(const CharacterRow& row, std::ostream* out) {
    *out << row.name;
}

class MultibyteCharacter : public ::testing::TestWithParam<CharacterRow> {};

// A row of length 0 must give no character yet still a step of one byte, so a loop that moves on
// by character_length_at gets past a bad byte instead of standing still.
TEST_P(MultibyteCharacter, IsRecognisedOnlyWhenValid) {
    const CharacterRow& row = GetParam();
    const std::optional<Utf8Character> character = multibyte_character_at(row.bytes, 0);
    if (row.length == 0) {
        EXPECT_FALSE(character.has_value());
        EXPECT_EQ(character_length_at(row.bytes, 0), 1U);
        return;
    }
    // An ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(character.has_value());
    EXPECT_EQ(character->length, row.length);
    EXPECT_EQ(character->code_point, row.code_point);
    EXPECT_EQ(character_length_at(row.bytes, 0), row.length);
}

// The "x" after the em dash shows that the length stops at 3; its bits come out as 0x2 << 12 |
// 0x00 << 6 | 0x14 = 0x2014. F4 90 80 80 would decode to 0x110000, one past the last code point,
// and C0 AF would be "/" (0x2F) spread over two bytes, so both are refused.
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

struct NameRow {
    const char* name;
    std::string_view bytes;
    std::string_view shown;
};

// Rows print by their name, not as bytes.
void PrintTo(const NameRow& row, std::ostream* out) {
    *out << row.name;
}

class PrintableName : public ::testing::TestWithParam<NameRow> {};

// Both functions must give the same text, and the appending one must leave what the string already
// held.
TEST_P(PrintableName, KeepsValidUtf8AndEscapesTheRest) {
    const NameRow& row = GetParam();
    EXPECT_EQ(printable_name(row.bytes), row.shown);
    std::string appended = "at ";
    append_printable_name(appended, row.bytes);
    EXPECT_EQ(appended, "at " + std::string(row.shown));
}

// C2 80 to C2 9F are valid UTF-8 but control characters, so both bytes are escaped, while C2 A0
// just after them is kept. A sequence cut short is escaped byte by byte, and the ASCII that
// follows survives. The literal is split after \x9B because a hex escape would also swallow the
// digits 31.
INSTANTIATE_TEST_SUITE_P(
    Utf8, PrintableName,
    ::testing::Values(NameRow{"Ascii", "GAMES/README.PDR", "GAMES/README.PDR"},
                      NameRow{"Empty", "", ""},
                      NameRow{"TwoBytes", "Programm\xC3\xA9", "Programm\xC3\xA9"},
                      NameRow{"ThreeBytes", "\xE2\x82\xAC", "\xE2\x82\xAC"},
                      NameRow{"FourBytes", "\xF0\x9F\x98\x80.PDR", "\xF0\x9F\x98\x80.PDR"},
                      NameRow{"FirstC1Control", "\xC2\x80", "\\xC2\\x80"},
                      NameRow{"ControlSequenceIntroducer",
                              "a\xC2\x9B"
                              "31m",
                              "a\\xC2\\x9B31m"},
                      NameRow{"LastC1Control", "\xC2\x9F", "\\xC2\\x9F"},
                      NameRow{"FirstAfterC1Controls", "\xC2\xA0", "\xC2\xA0"},
                      NameRow{"LoneFf", "N\xFF", "N\\xFF"},
                      NameRow{"Latin1Letter", "Programm\xE9", "Programm\\xE9"},
                      NameRow{"CutShortAtTheEnd", "a\xE2\x82", "a\\xE2\\x82"},
                      NameRow{"CutShortBeforeAscii",
                              "\xF0\x9F\x98"
                              "x",
                              "\\xF0\\x9F\\x98x"},
                      NameRow{"LoneContinuation", "\x80", "\\x80"},
                      NameRow{"OverlongSlash", "\xC0\xAF", "\\xC0\\xAF"},
                      NameRow{"OverlongThreeBytes", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
                      NameRow{"Surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
                      NameRow{"BeyondLastCodePoint", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
                      NameRow{"LineEnds", "a\r\nb", "a\\r\\nb"}, NameRow{"Tab", "a\tb", "a\\tb"},
                      NameRow{"Escape", "\x1B[2J", "\\x1B[2J"},
                      NameRow{"Nul", std::string_view("a\0b", 3), "a\\x00b"},
                      NameRow{"Delete", "a\x7F", "a\\x7F"}),
    RowName());

// The first of two Ctrl-Z bytes ends the text; with none, the whole text is returned. The literal
// is split because "c" is a hex digit and would join the escape.
TEST(TextBeforeCtrlZ, EndsAtTheFirstCtrlZ) {
    EXPECT_EQ(text_before_ctrl_z("ab\x1A"
                                 "c\x1A"),
              "ab");
    EXPECT_EQ(text_before_ctrl_z("abc"), "abc");
    EXPECT_EQ(text_before_ctrl_z("\x1A"), "");
}

}  // namespace
}  // namespace pdrchk::lint
