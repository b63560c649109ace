// The identifier: pad characters, then the upper-case hexadecimal sum.
#include "stamp/verification_id.h"

#include <gtest/gtest.h>

namespace pdrchk {
namespace {

TEST(VerificationId, PadThenUpperCaseHexOfTheSum) {
    EXPECT_EQ(make_verification_id(67, 177, 1096), "PDRV053C");  // 1340 = 0x53C
    EXPECT_EQ(make_verification_id(0, 0, 0), "PDRV0000");
    EXPECT_EQ(make_verification_id(0, 0, 15), "PDRV000F");
    EXPECT_EQ(make_verification_id(0, 0, 16), "PDRV0010");
    EXPECT_EQ(make_verification_id(300, 23025, 0x3ABCD), "PDR406EA");  // 0x406EA
}

TEST(VerificationId, SignedInputsAreWidenedWithTheirSign) {
    EXPECT_EQ(make_verification_id(-1, 0, 17), "PDRV0010");
    EXPECT_EQ(make_verification_id(0, -16, 32), "PDRV0010");
}

TEST(VerificationId, NegativeSumGivesEightDigitsOfItsTwosComplement) {
    EXPECT_EQ(make_verification_id(0, 0, -1), "FFFFFFFF");
    EXPECT_EQ(make_verification_id(-2, 0, 0), "FFFFFFFE");
}

TEST(VerificationId, SumsAboveTheBoundAreFolded) {
    // 0x01000000 / 251 + 0x10000 = 66841 + 65536 = 132377 = 0x20519.
    EXPECT_EQ(make_verification_id(0, 0, 0x01000000), "PDR20519");
    EXPECT_EQ(make_verification_id(0, 0, 0x00FFFFFF), "PDFFFFFF");
    // The largest sum: 2147483647 / 251 + 65536 = 8555711 + 65536 = 0x838CBF.
    EXPECT_EQ(make_verification_id(0, 0, 2147483647), "PD838CBF");
    // The sum wraps as a 32-bit value: 2147483647 + 1 is the most negative number.
    EXPECT_EQ(make_verification_id(1, 0, 2147483647), "80000000");
    for (const std::int32_t line_total : {0x01000000, 0x12345678, 0x7FFFFFF0}) {
        EXPECT_EQ(make_verification_id(5, 7, line_total).size(), 8U);
    }
}

}  // namespace
}  // namespace pdrchk
