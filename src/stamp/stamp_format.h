// The verification stamp's texts and the identifier's constants.
//
// These values are part of the file format: a stamp can only be re-verified by a program that
// uses exactly the same ones, on every platform and in every later release. They are pinned by
// stamp_format_test.cpp; never change them.
#pragma once

#include <cstdint>
#include <string_view>

#include "layout/layout.h"

namespace pdrchk {

// The first stamp line's text; also the heading marker that identifies a stamp.
inline constexpr std::string_view kStampHeading =
    ":PDR  Program  Description  Record  Verified # :";
// Between the heading and the identifier on the first stamp line.
inline constexpr std::string_view kStampGap = "   ";

// Found inside the second stamp line.
inline constexpr std::string_view kCreditMarker = " by the PDRCHK developers";
inline constexpr std::string_view kStampCreditLine =
    "The PDR Verifier 1.0B by the PDRCHK developers, free to copy";

// The third stamp line begins with this label.
inline constexpr std::string_view kOwnerMarker = "PDR Stamp Owner:";
inline constexpr std::string_view kOwnerText =
    "PDRCHK open release, keep these three lines unchanged";
inline constexpr std::string_view kStampOwnerLine =
    "PDR Stamp Owner: PDRCHK open release, keep these three lines unchanged";

// The identifier: sums above kFoldBound are folded until they fit; kIdPadText fills the
// identifier on the left. No description within the line limits comes near the bound.
inline constexpr std::int32_t kFoldBound = 0x00FFFFFF;
inline constexpr std::int32_t kFoldDivisor = 251;
inline constexpr std::int32_t kFoldAddend = 0x10000;
inline constexpr std::string_view kIdPadText = "PDRV0000";
inline constexpr std::size_t kVerificationIdLength = 8;

// Each stamp line, margin included, must pass the line length test of later runs.
inline constexpr std::size_t kMaxStampTextLength = 70;

static_assert(kStampHeading.size() == 48);
static_assert(kIdPadText.size() == kVerificationIdLength);
static_assert(kStampCreditLine.starts_with("The PDR Verifier 1.0B"));
static_assert(kStampCreditLine.find(kCreditMarker) != std::string_view::npos);
static_assert(kCreditMarker.starts_with(" by "));
static_assert(kStampOwnerLine.starts_with(kOwnerMarker));
static_assert(kStampOwnerLine.size() == kOwnerMarker.size() + 1 + kOwnerText.size());
static_assert(kStampOwnerLine.ends_with(kOwnerText));
static_assert(kStampCreditLine.size() <= kMaxStampTextLength);
static_assert(kStampOwnerLine.size() <= kMaxStampTextLength);
static_assert(kFoldBound > (1 << 18));
// One fold brings even the largest sum within the bound, and never below zero.
static_assert(INT32_MAX / kFoldDivisor + kFoldAddend <= kFoldBound);

}  // namespace pdrchk
