// Splitting a title line into the spacing flag and the value, and settling the value.
#include "checks/value_extraction.h"

#include <gtest/gtest.h>

#include "checks/field_table.h"
#include "layout/text.h"
#include "support/rule_probe.h"

namespace pdrchk::testing {
namespace {

// Feeds hand-made title lines through trimming and value extraction, and checks the flag, text and
// length that come back. Further tests drive a field scan over four stored lines and push two
// counter widths past their maximum. The struct keeps the text as its own string.
struct Extracted {
    bool space_after_title;
    std::string value_text;
    std::int16_t value_length;
};

Extracted extract(std::string_view title_line, std::string_view title) {
    // The line is trimmed first, so the title starts at offset 0 and its size marks where the
    // value part begins.
    const TitleValue value = extract_value(trim(title_line), title.size());
    return {value.space_after_title, value.text, value.length};
}

TEST(ExtractValue, SplitsFlagAndValue) {
    const Extracted spaced = extract("     :VERSION: 1.0", ":VERSION:");
    EXPECT_TRUE(spaced.space_after_title);
    EXPECT_EQ(spaced.value_text, "1.0");
    EXPECT_EQ(spaced.value_length, 3);

    const Extracted glued = extract("     :VERSION:1.0", ":VERSION:");
    EXPECT_FALSE(glued.space_after_title);
    EXPECT_EQ(glued.value_text, "1.0");

    // The blanks after the title go with the trim, so nothing is left to count as a separating
    // space.
    const Extracted alone = extract("     :VERSION:     ", ":VERSION:");
    EXPECT_FALSE(alone.space_after_title);
    EXPECT_EQ(alone.value_length, 0);
}

TEST(ExtractValue, TabIsNotASpaceAndIsKept) {
    const Extracted tab = extract("     :VERSION:\t1.0", ":VERSION:");
    EXPECT_FALSE(tab.space_after_title);
    EXPECT_EQ(tab.value_text, "\t1.0");
}

TEST(ExtractValue, NulIsTrimmedLikeASpace) {
    // The length must be given, or the view would end at the first NUL. 22 is the 21 characters
    // written plus the literal's own terminator, one more NUL to trim.
    const Extracted nul = extract(std::string_view("\0    :VERSION: 1.0\0 \0", 22), ":VERSION:");
    EXPECT_TRUE(nul.space_after_title);
    EXPECT_EQ(nul.value_text, "1.0");
    // The literal is split because "\01" would be read as one octal escape.
    const Extracted nul_after_title = extract(std::string_view("     :VERSION:\0"
                                                               "1.0",
                                                               18),
                                              ":VERSION:");
    EXPECT_FALSE(nul_after_title.space_after_title);
    EXPECT_EQ(nul_after_title.value_text, "1.0");
}

TEST(ExtractValue, LineShorterThanTitleIsTheWholeValue) {
    const Extracted shorter = extract("     :VERS", ":VERSION:");
    EXPECT_EQ(shorter.value_text, ":VERS");
    EXPECT_EQ(shorter.value_length, 5);
}

TEST(FieldScan, FindingsStandAtTheCursorsLine) {
    const LineStore lines = line_store_of({"", "", "     :VERSION:1.0", "     more"});
    const FieldView view{lines, 3, field_spec(2)};
    FieldScan scan(view);
    scan.account_value();  // glued to the title: no space after it
    scan.advance();
    scan.add(FindingCode::keywords_required);
    const FieldResult result = scan.finish();
    EXPECT_EQ(result.findings, (std::vector<Finding>{{FindingCode::space_required, 3},
                                                     {FindingCode::keywords_required, 4}}));
    EXPECT_EQ(result.last_line, 4);
    EXPECT_EQ(result.value_amount, 0);
}

TEST(AddWrapping, CountersWrapAsTheirWidthsDo) {
    EXPECT_EQ(add_wrapping(std::int16_t{32767}, 1), -32768);
    // Written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ(add_wrapping(std::int32_t{2147483647}, 1), -2147483647 - 1);
}

}  // namespace
}  // namespace pdrchk::testing
