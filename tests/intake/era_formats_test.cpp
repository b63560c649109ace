// The pure parts of reading archives of the era: their signatures, the refusal of an early
// ZIP method, and what the extractors print, read back from their own words.
#include "intake/era_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intake/archive_scan.h"
#include "intake/external_reader.h"
#include "intake/extractor_output.h"

namespace pdrchk::lint {
namespace {

using namespace std::string_literals;

// Each row pairs the opening bytes of a file with the format they must give. The rows giving none
// matter as much as the others: most start like a real ARJ or ARC and break one rule of its
// header, so a check of the first two bytes alone would fail here.
TEST(EraFormats, SignaturesTellArjAndArcAndNothingElse) {
    struct Case {
        // Holds NUL bytes, so the rows use the s suffix, which keeps a literal's full length.
        // Built from a plain literal, the first row would end at its first NUL, with three bytes
        // instead of six.
        std::string first;
        EraFormat format;
    };
    // After ARJ's two opening bytes comes the header's length, low byte first: 29 00 is 41, while
    // 29 0B is 0x0B29, or 2857. An ARC name fills 13 bytes, NULs included, and FILE.TXT.LONG takes
    // all 13. The literals are split after \x02 because a hex escape runs on through hex digits
    // and would swallow the F of FILE.
    const std::vector<Case> cases = {
        {"\x60\xEA\x29\x00\x22\x0B"s, EraFormat::arj},
        {"\x60\xEA\x00\x00"s, EraFormat::none},  // the end header alone holds nothing
        {"\x60\xEA\x29\x0B"s, EraFormat::none},  // a header longer than ARJ allows
        {"\x1A\x02"
         "FILE.TXT\0\0\0\0\0\x02\0\0\0"s,
         EraFormat::arc},
        {"\x1A\x08"
         "README.PDR\0\0\0"s,
         EraFormat::arc},
        {"\x1A\x00"
         "FILE.TXT\0\0\0\0\0"s,
         EraFormat::none},  // the end mark: nothing in it
        {"\x1A\x02"
         "\0FILE.TXT\0\0\0\0"s,
         EraFormat::none},  // no name
        {"\x1A\x02"
         "FILE\x01TXT\0\0\0\0\0"s,
         EraFormat::none},
        {"\x1A\x02"
         "FILE.TXT.LONG"s,
         EraFormat::none},  // no NUL in the name's field
        {"PK\x03\x04"s, EraFormat::none},
        {"     TESTPROG\r\n"s, EraFormat::none},
        {""s, EraFormat::none},
    };
    for (const Case& each : cases) {
        // PrintToString escapes control bytes and NULs, so a failure shows which row broke.
        EXPECT_EQ(era_format_of(each.first), each.format) << ::testing::PrintToString(each.first);
    }
}

TEST(EraFormats, OnlyTheEarlyMethodsOfAZipAreReadAgain) {
    // The row for method 19 catches a match on the first digit alone, which would take it for
    // method 1.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Unsupported ZIP compression method (1: shrinking)", true},
        {"Unsupported ZIP compression method (3: reduced-2)", true},
        {"Unsupported ZIP compression method (6: imploded)", true},
        {"Unsupported ZIP compression method (9: deflation-64-bit)", false},
        {"Unsupported ZIP compression method (19: lz77)", false},
        {"Encrypted file is unsupported", false},
        {"", false},
    };
    for (const auto& [fault, again] : cases) {
        ArchiveScan scan;
        // One description with nothing but its fault set, so the answer can rest only on that
        // text.
        scan.descriptions.push_back({});
        scan.descriptions.back().fault = fault;
        EXPECT_EQ(refused_for_early_zip_method(scan), again) << fault;
    }
}

TEST(EraFormats, TheRowOfAMissingExtractorNamesItsPackage) {
    EXPECT_EQ(install_reason(EraFormat::arj), "an ARJ archive; install 7zip to read it");
    EXPECT_EQ(install_reason(EraFormat::arc), "an ARC archive; install nomarch to read it");
    EXPECT_EQ(install_reason(EraFormat::early_zip),
              "a ZIP archive packed with an early method; install 7zip to read it");
}

// 7-Zip 26.02's technical listing of an ARJ, trimmed to the keys that matter and one more.
constexpr std::string_view kSevenZipListing =
    "\n7-Zip (z) 26.02 (x64) : Copyright (c) 1999-2026 Igor Pavlov : 2026-06-25\n"
    "\nListing archive: /dev/fd/3\n\n--\nPath = /dev/fd/3\nType = Arj\n"
    "ERRORS:\nHeaders Error\nWARNINGS:\nThere are data after the end of archive\n"
    "Physical Size = 197\n\n----------\n"
    "Path = SUB\nFolder = +\nAttributes = D\n\n"
    "Path = SUB/README.PDR\nFolder = -\nSize = 7\nEncrypted = -\nMethod = 0\n\n"
    "Path = SUB/A = B.EXE\nFolder = -\nEncrypted = +\n\n"
    "Path = D\nAttributes = D_ -rwxr-xr-x\n\n";

// Five Path lines give four entries, since the one above the dashes is the archive itself. SUB is
// a folder by its Folder key, D by its Attributes alone, and "SUB/A = B.EXE" shows that a line is
// split at its first " = ".
TEST(ExtractorOutput, SevenZipsListingGivesEachEntryWithItsKind) {
    const std::vector<ListedEntry> entries = parse_7zz_listing(kSevenZipListing);
    // Asserted, not expected: the lines below index up to entries[3].
    ASSERT_EQ(entries.size(), 4U);
    EXPECT_EQ(entries[0].name, "SUB");
    EXPECT_TRUE(entries[0].folder);
    EXPECT_EQ(entries[1].name, "SUB/README.PDR");
    EXPECT_FALSE(entries[1].folder);
    EXPECT_FALSE(entries[1].encrypted);
    EXPECT_EQ(entries[2].name, "SUB/A = B.EXE");
    EXPECT_TRUE(entries[2].encrypted);
    EXPECT_TRUE(entries[3].folder);
    // The text under WARNINGS is left out of the complaint.
    EXPECT_EQ(listing_complaint(kSevenZipListing), "Headers Error");
}

TEST(ExtractorOutput, NomarchsListingGivesTheNamesBeforeTheTab) {
    const std::vector<ListedEntry> entries = parse_nomarch_listing(
        "FILE.TXT     \t        2   2027-01-03 06:35\n"
        "README.PDR   \t        7   2027-01-03 06:35\n"
        "no tab on this line\n");
    // The line without a tab gives no entry, and the padding before the tab is trimmed from the
    // names.
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].name, "FILE.TXT");
    EXPECT_EQ(entries[1].name, "README.PDR");
}

TEST(ExtractorOutput, TheComplaintIsTheLineThatSaysWhatWentWrong) {
    // An ERRORS section wins over ERROR lines printed before it, and its lines are joined with ";
    // ". Otherwise the leading "ERROR: " or "nomarch: " is dropped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\nERRORS:\nUnexpected end of archive\n\n", "Unexpected end of archive"},
        {"ERROR: /dev/fd/3 : /dev/fd/3\nOpen ERROR: Cannot open the file as [Arj] archive\n\n\n"
         "ERRORS:\nIs not archive\nHeaders Error\n",
         "Is not archive; Headers Error"},
        {"ERROR: Unsupported Method : README.PDR\n", "Unsupported Method : README.PDR"},
        {"nomarch: error reading data (hit EOF)\n", "error reading data (hit EOF)"},
        {"", ""},
    };
    for (const auto& [errors, complaint] : cases) {
        EXPECT_EQ(extractor_complaint(errors), complaint) << errors;
    }
    // A single overlong line is cut to exactly the limit, not discarded.
    EXPECT_EQ(extractor_complaint(std::string(5000, 'x')).size(), kMaxFaultBytes);
}

}  // namespace
}  // namespace pdrchk::lint
