// Notes that name the invisible cause of a finding, from the line's or the file's raw bytes.
#include "lint/hints.h"

#include <gtest/gtest.h>

#include "support/row_name.h"

namespace pdrchk::lint {
namespace {

using Notes = std::vector<std::string>;

// One line with the finding it is explained for. The notes must match in text, number and order;
// an empty list means that the cause is visible in the line itself and nothing may be said.
struct LineRow {
    const char* name;
    // The line as the checker splits the file, without its line end. It may hold lone LFs, because
    // those do not end a line here.
    std::string line;
    HintTopic topic;
    int line_number;
    Notes notes;
};

// Rows print by their name, not as bytes.
void PrintTo(const LineRow& row, std::ostream* out) {
    *out << row.name;
}

class LineHints : public ::testing::TestWithParam<LineRow> {};

// The request is built from topic and line number only. The third value, the line's full length,
// is left out here and tested separately below for lines held in part.
TEST_P(LineHints, NameTheHiddenCause) {
    const LineRow& row = GetParam();
    EXPECT_EQ(hints_for_line(row.line, {row.topic, row.line_number}), row.notes);
}

// The five-space margin. These spaces count toward every width and column in the expected notes.
const std::string kMargin = "     ";
// Shows 74 characters and holds 81 bytes: three em dashes of 3 bytes and an e acute of 2.
const std::string kShows74Holds81 = kMargin + std::string(60, 'x') + "\xE2\x80\x94\xE2\x80\x94" +
                                    "\xE2\x80\x94\xC3\xA9" + std::string(5, 'x');

// Columns count bytes from 1. In LoneLfInsteadOfCountingCharacters the margin, "a" and a space
// fill columns 1 to 7 and the dash 8 to 10, so the LF is at 11; its note also replaces those on
// width and trailing blanks. In FirstMultibyteCharacterNamed, 5 + 4 + 3 + 70 gives 82 characters,
// and the two-byte and three-byte ones add 1 and 2, which makes 85 bytes. Latin1BytesCountOneEach
// has one byte per character, so there is no gap to explain. ControlByte passes a length of 4,
// because the zero byte would otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Hints, LineHints,
    ::testing::Values(
        // Too long.
        LineRow{"Utf8CountsBytes",
                kShows74Holds81,
                HintTopic::line_too_long,
                31,
                {"the line shows 74 characters but holds 81 bytes; the limit counts bytes, and "
                 "\"\xE2\x80\x94\" is 3 bytes in UTF-8"}},
        LineRow{"FirstMultibyteCharacterNamed",
                kMargin + "caf\xC3\xA9 \xE2\x80\x94 " + std::string(70, 'x'),
                HintTopic::line_too_long,
                2,
                {"the line shows 82 characters but holds 85 bytes; the limit counts bytes, and "
                 "\"\xC3\xA9\" is 2 bytes in UTF-8"}},
        LineRow{"InvisibleMultibyteCharacterNamed",
                kMargin + "a\xC2\xA0" + std::string(70, 'x'),
                HintTopic::line_too_long,
                2,
                {"the line shows 77 characters but holds 78 bytes; the limit counts bytes, and a "
                 "non-breaking space (U+00A0) is 2 bytes in UTF-8"}},
        LineRow{"FourByteCharacter",
                kMargin + "\xF0\x9F\x98\x80" + std::string(70, 'x'),
                HintTopic::line_too_long,
                2,
                {"the line shows 76 characters but holds 79 bytes; the limit counts bytes, and "
                 "\"\xF0\x9F\x98\x80\" is 4 bytes in UTF-8"}},
        LineRow{"Latin1BytesCountOneEach",
                kMargin + "caf\xE9" + std::string(70, 'x'),
                HintTopic::line_too_long,
                2,
                {}},
        LineRow{"TrailingBlanksCount",
                kMargin + std::string(68, 'x') + "   \t",
                HintTopic::line_too_long,
                2,
                {"the line ends in 3 spaces and 1 tab, which count toward the limit; run "
                 "pdrlint --fix"}},
        LineRow{"Utf8AndTrailingSpaces",
                kMargin + "\xE2\x80\x98" + std::string(69, 'x') + "  ",
                HintTopic::line_too_long,
                2,
                {"the line shows 77 characters but holds 79 bytes; the limit counts bytes, and "
                 "\"\xE2\x80\x98\" is 3 bytes in UTF-8",
                 "the line ends in 2 spaces, which count toward the limit; run pdrlint --fix"}},
        LineRow{"LoneLfInsteadOfCountingCharacters",
                kMargin + "a \xE2\x80\x94\n" + kMargin + "b  \n",
                HintTopic::line_too_long,
                1,
                {"a lone LF at column 11 does not end a line here; run pdrlint --fix"}},
        LineRow{"PlainLongLine", kMargin + std::string(80, 'x'), HintTopic::line_too_long, 2, {}},
        // Margin.
        LineRow{"ByteOrderMarkOnTheFirstLine",
                "\xEF\xBB\xBF" + kMargin + "x",
                HintTopic::bad_margin,
                1,
                {"the file starts with a UTF-8 byte order mark (bytes EF BB BF), which editors "
                 "do not show; run pdrlint --fix"}},
        LineRow{"ByteOrderMarkFurtherDown",
                "\xEF\xBB\xBF" + kMargin + "x",
                HintTopic::bad_margin,
                7,
                {"a zero-width no-break space (U+FEFF, bytes EF BB BF) at column 1; the margin "
                 "takes plain spaces only"}},
        LineRow{"Tab",
                "  \tx",
                HintTopic::bad_margin,
                4,
                {"a tab at column 3; the margin takes plain spaces only; run pdrlint --fix"}},
        LineRow{"Utf8NoBreakSpace",
                "   \xC2\xA0 x",
                HintTopic::bad_margin,
                4,
                {"a non-breaking space (U+00A0, bytes C2 A0) at column 4; the margin takes plain "
                 "spaces only; run pdrlint --fix"}},
        LineRow{"Latin1NoBreakSpace",
                "\xA0    x",
                HintTopic::bad_margin,
                4,
                {"byte A0 at column 1, a non-breaking space in Latin-1 and Windows-1252; the "
                 "margin takes plain spaces only"}},
        LineRow{"IdeographicSpace",
                " \xE3\x80\x80x",
                HintTopic::bad_margin,
                4,
                {"an ideographic space (U+3000, bytes E3 80 80) at column 2; the margin takes "
                 "plain spaces only"}},
        LineRow{"ControlByte",
                std::string("  \0x", 4),
                HintTopic::bad_margin,
                4,
                {"a control byte 00 at column 3; the margin takes plain spaces only"}},
        LineRow{"FewSpacesOnly",
                "   ",
                HintTopic::bad_margin,
                4,
                {"the line holds 3 spaces; an empty line must hold nothing"}},
        LineRow{"TabsOnly",
                "\t\t",
                HintTopic::bad_margin,
                4,
                {"a tab at column 1; the margin takes plain spaces only; run pdrlint --fix",
                 "the line holds 2 tabs; an empty line must hold nothing"}},
        LineRow{"ShortMarginIsVisible", "   x", HintTopic::bad_margin, 4, {}},
        // Where an empty line belongs.
        LineRow{"FiveSpaces",
                kMargin,
                HintTopic::line_not_empty,
                5,
                {"the line holds 5 spaces; an empty line must hold nothing; run pdrlint --fix"}},
        LineRow{"OneSpace",
                " ",
                HintTopic::line_not_empty,
                5,
                {"the line holds 1 space; an empty line must hold nothing; run pdrlint --fix"}},
        LineRow{"SpacesAndATab",
                "  \t ",
                HintTopic::line_not_empty,
                5,
                {"the line holds 3 spaces and 1 tab; an empty line must hold nothing; run "
                 "pdrlint --fix"}},
        LineRow{"NoBreakSpaceOnly",
                "  \xC2\xA0",
                HintTopic::line_not_empty,
                5,
                {"the line holds a non-breaking space (U+00A0, bytes C2 A0) at column 3; an "
                 "empty line must hold nothing"}},
        LineRow{"VisibleText", kMargin + "text", HintTopic::line_not_empty, 5, {}},
        LineRow{"TrulyEmpty", "", HintTopic::line_not_empty, 5, {}}),
    RowName());

// A whole file's bytes and the notes on its line ends, which no single line could explain.
struct FileRow {
    const char* name;
    std::string bytes;
    Notes notes;
};

// Rows print by their name, not as bytes.
void PrintTo(const FileRow& row, std::ostream* out) {
    *out << row.name;
}

class FileHints : public ::testing::TestWithParam<FileRow> {};

// Each of the rows expects at most one note: line ends that are mixed are told in one sentence
// with their counts, not one note per kind.
TEST_P(FileHints, NameLineEndsThatAreNotCrLf) {
    const FileRow& row = GetParam();
    EXPECT_EQ(hints_for_file(row.bytes), row.notes);
}

INSTANTIATE_TEST_SUITE_P(
    Hints, FileHints,
    ::testing::Values(
        FileRow{"CrLf", "     a\r\n     b\r\n", {}},
        FileRow{"CrLfWithoutLastLineEnd", "     a\r\n     b", {}},
        FileRow{"NoLineEndAtAll", "     a", {}},
        FileRow{"LfOnly",
                "     a\n     b\n",
                {"the file uses LF line ends; a lone LF does not end a line here, so the whole "
                 "text reads as one line; run pdrlint --fix"}},
        FileRow{"LfMixedIn",
                "     a\r\n     b\r\n     c\n     d\r\n     e\n",
                {"the file mixes line ends (3 CR LF, 2 LF); a lone LF does not end a line here, "
                 "the first one is in line 3; run pdrlint --fix"}},
        FileRow{"CrOnly",
                "     a\r     b\r",
                {"the file uses CR line ends; pdrchk.exe reads them, but most tools expect CR "
                 "LF; run pdrlint --fix"}},
        FileRow{"CrMixedIn",
                "     a\r\n     b\r     c\r\n",
                {"the file mixes line ends (2 CR LF, 1 CR); pdrchk.exe reads both, but most "
                 "tools expect CR LF; run pdrlint --fix"}},
        FileRow{"AfterCtrlZNothingCounts", "     a\r\n\x1A\n\n\r", {}},
        FileRow{"LfBeforeCtrlZCounts",
                "     a\n\x1A\r\n",
                {"the file uses LF line ends; a lone LF does not end a line here, so the whole "
                 "text reads as one line; run pdrlint --fix"}}),
    RowName());

// A long line of which only the first bytes are held: its width is told of those bytes, and
// nothing is said of an end that was not seen.
TEST(LineHints, OfALineHeldInPartSpeakOfItsFirstBytes) {
    // Holds 5 + 63 + 3 + 2 + 3 = 76 bytes. The dash shows as one character, which leaves 74 to be
    // seen.
    const std::string held = "     " + std::string(63, 'x') + "\xE2\x80\x94" + "yy   ";
    // The notes below quote 76 and 74, so a changed sample should fail here first.
    ASSERT_EQ(held.size(), 76U);
    // The third value is the length of the whole line. With 90 against 76 held bytes, the note
    // speaks of the first 76 bytes only, and the three blanks go unmentioned because they need not
    // be where the line ends.
    EXPECT_EQ(hints_for_line(held, {HintTopic::line_too_long, 4, 90}),
              (Notes{"the line's first 76 bytes show 74 characters; the limit counts bytes, and "
                     "\"\xE2\x80\x94\" is 3 bytes in UTF-8"}));
    // The same bytes with a full length of 76 are the entire line, so both its width and its
    // trailing spaces can be told.
    EXPECT_EQ(
        hints_for_line(held, {HintTopic::line_too_long, 4, 76}),
        (Notes{"the line shows 74 characters but holds 76 bytes; the limit counts bytes, "
               "and \"\xE2\x80\x94\" is 3 bytes in UTF-8",
               "the line ends in 3 spaces, which count toward the limit; run pdrlint --fix"}));
    // Plain ASCII shows as many characters as it holds bytes, so there is nothing hidden to name,
    // however long the unseen rest is.
    EXPECT_EQ(hints_for_line("     " + std::string(71, 'x'), {HintTopic::line_too_long, 4, 500}),
              Notes{});
}

TEST(LineEnds, CountedAsTheCheckerReadsThem) {
    const LineEndCounts counts = count_line_ends("a\r\r\nb\nc\n\r\n");
    EXPECT_EQ(counts.cr_lf, 2U);
    EXPECT_EQ(counts.cr_alone, 1U);
    EXPECT_EQ(counts.lf_alone, 2U);
    // The line number goes up at a CR or CR LF but not at a lone LF, so it matches the numbers
    // that the checker's findings use.
    EXPECT_EQ(counts.first_lf_alone_line, 3);  // "a", "", then "b\nc\n"
}

}  // namespace
}  // namespace pdrchk::lint
