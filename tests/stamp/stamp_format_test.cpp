// The stamp's texts and the identifier's constants belong to the file format: every stamp ever
// written depends on them. This test pins them; if it fails, the change breaks old stamps.
#include "stamp/stamp_format.h"

#include <gtest/gtest.h>

#include "stamp/guarded_write.h"

namespace pdrchk {
namespace {

TEST(StampFormat, TextsAndConstantsArePinned) {
    EXPECT_EQ(kStampHeading, ":PDR  Program  Description  Record  Verified # :");
    EXPECT_EQ(kCreditMarker, " by the PDRCHK developers");
    EXPECT_EQ(kStampCreditLine, "The PDR Verifier 1.0B by the PDRCHK developers, free to copy");
    EXPECT_EQ(kOwnerMarker, "PDR Stamp Owner:");
    EXPECT_EQ(kStampOwnerLine,
              "PDR Stamp Owner: PDRCHK open release, keep these three lines unchanged");
    EXPECT_EQ(kFoldBound, 16777215);
    EXPECT_EQ(kFoldDivisor, 251);
    EXPECT_EQ(kFoldAddend, 65536);
    EXPECT_EQ(kIdPadText, "PDRV0000");
}

TEST(StampFormat, StampBlockBytes) {
    EXPECT_EQ(stamp_block("PDRV0DD6"),
              "     :PDR  Program  Description  Record  Verified # :   PDRV0DD6\r\n"
              "     The PDR Verifier 1.0B by the PDRCHK developers, free to copy\r\n"
              "     PDR Stamp Owner: PDRCHK open release, keep these three lines unchanged\r\n");
}

}  // namespace
}  // namespace pdrchk
