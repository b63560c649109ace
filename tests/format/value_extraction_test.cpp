// Splitting a title line into the spacing flag and the value, and settling the value.
#include "format/value_extraction.h"

#include <gtest/gtest.h>

#include "format/text.h"
#include "run/console.h"
#include "support/fake_system.h"

namespace pdrchk::testing {
namespace {

// Drives extract_value on single title lines and checks the three results it leaves in the run
// state, then checks error messages and wrapping counters on their own. The helper below prepares
// the state as extract_value needs it and copies the results out. The work fields serve as both
// input and output: value_text goes in as the trimmed line and comes back as the value.
struct Extracted {
    bool space_after_title;
    std::string value_text;
    std::int16_t value_length;
};

Extracted extract(std::string_view title_line, std::string_view title) {
    LineStore lines;
    FakeSystem system;
    Console console(system);
    RunState state(lines, console);
    state.work.value_text = std::string(trim(title_line));
    // On entry value_length holds the title's length, which tells where to split; afterwards it
    // holds the value's length. For ":VERSION: 1.0" it goes from 9 to 3.
    state.work.value_length = static_cast<std::int16_t>(title.size());
    extract_value(state);
    return {state.work.space_after_title, state.work.value_text, state.work.value_length};
}

TEST(ExtractValue, SplitsFlagAndValue) {
    const Extracted spaced = extract("     :VERSION: 1.0", ":VERSION:");
    EXPECT_TRUE(spaced.space_after_title);
    EXPECT_EQ(spaced.value_text, "1.0");
    EXPECT_EQ(spaced.value_length, 3);

    const Extracted glued = extract("     :VERSION:1.0", ":VERSION:");
    EXPECT_FALSE(glued.space_after_title);
    EXPECT_EQ(glued.value_text, "1.0");

    // Trimming has already removed the spaces after the title, so no flag can be set.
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
    const Extracted nul = extract(std::string_view("\0    :VERSION: 1.0\0 \0", 22), ":VERSION:");
    EXPECT_TRUE(nul.space_after_title);
    EXPECT_EQ(nul.value_text, "1.0");
    // The length is given because a NUL would otherwise end the view: 5 + 9 + 1 + 3 = 18. The
    // literal is split so that \0 and 1 don't merge into the octal escape \01.
    const Extracted nul_after_title = extract(std::string_view("     :VERSION:\0"
                                                               "1.0",
                                                               18),
                                              ":VERSION:");
    EXPECT_FALSE(nul_after_title.space_after_title);
    EXPECT_EQ(nul_after_title.value_text, "1.0");
}

TEST(ExtractValue, LineShorterThanTitleIsTheWholeValue) {
    // Only 5 characters remain after trimming, fewer than the title's 9, so nothing is split off.
    const Extracted shorter = extract("     :VERS", ":VERSION:");
    EXPECT_EQ(shorter.value_text, ":VERS");
    EXPECT_EQ(shorter.value_length, 5);
}

TEST(AddError, AppendsTheCursorInDecimal) {
    LineStore lines;
    FakeSystem system;
    Console console(system);
    RunState state(lines, console);
    state.walk.cursor = 44;
    // The message brings its own trailing space; add_error puts none in.
    add_error(state, "Keywords required on line ");
    state.walk.cursor = -3;
    add_error(state, "x ");
    EXPECT_EQ(state.errors.messages(),
              (std::vector<std::string>{"Keywords required on line 44", "x -3"}));
    EXPECT_EQ(state.errors.error_count(), 2);
}

TEST(AddWrapping, CountersWrapAsTheirWidthsDo) {
    EXPECT_EQ(add_wrapping(std::int16_t{32767}, 1), -32768);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int literal.
    EXPECT_EQ(add_wrapping(std::int32_t{2147483647}, 1), -2147483647 - 1);
}

}  // namespace
}  // namespace pdrchk::testing
