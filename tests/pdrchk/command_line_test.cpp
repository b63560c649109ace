// The command line: nothing or the option V; everything else is refused.
#include "pdrchk/command_line.h"

#include <gtest/gtest.h>

namespace pdrchk {
namespace {

using namespace std::string_literals;

TEST(CommandLine, NoOptionIsNormalMode) {
    for (const std::string& tail : {""s, "   "s, " \t \t"s}) {
        EXPECT_EQ(read_command_option(tail), CommandOption::none) << tail;
    }
}

TEST(CommandLine, VInAnyFormSelectsVerifyMode) {
    // The s suffix keeps the NUL of the last row, which is two bytes long; a plain literal would
    // end before it.
    for (const std::string& tail : {"V"s, "v"s, "/V"s, "/v"s, " v "s, "\t/V"s, "V\0"s}) {
        EXPECT_EQ(read_command_option(tail), CommandOption::verify) << tail;
    }
}

TEST(CommandLine, AnythingElseIsRefused) {
    // A tab is skipped before the option but refused after it, while a space after the letter is
    // accepted.
    for (const std::string& tail : {"-V"s, "VV"s, "/V V"s, "X"s, "V\t"s, "/ V"s}) {
        EXPECT_EQ(read_command_option(tail), CommandOption::invalid) << tail;
    }
}

}  // namespace
}  // namespace pdrchk
