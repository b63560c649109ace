// Every text that pdrchk.exe prints, exactly as users and scripts see it (spellings and double
// spaces included). A message that names a line is the text followed by the decimal line
// number; a message that names a limit is its first text, the limit and its second text. The
// message table (message_table.cpp) puts findings into these words.
#pragma once

#include <string_view>

namespace pdrchk::msg {

// Start-up and loading.
inline constexpr std::string_view kOldSystem = "PDRCHK Requires DOS version 2.x and above";
// The required file name is spelled out in the literal, so renaming the program means editing this
// text as well.
inline constexpr std::string_view kWrongName = "PDRCHK must have the file name PDRCHK.EXE";
inline constexpr std::string_view kNotFound = "PDRCHK did NOT find the README.PDR file";
// First half of a two-part message: this trailing space and the leading space of kTooLongAtLine
// keep the value between them apart from the words.
inline constexpr std::string_view kTooLongFound = "PDRCHK Found ";
inline constexpr std::string_view kTooLongAtLine = " Too long at line ";
// The 300 is part of the text and is not taken from a constant, so a change to the enforced limit
// has to be repeated here.
inline constexpr std::string_view kTooLongRule = "A README.PDR file must not exceed 300 lines";
inline constexpr std::string_view kLineTooLong = "Line exceeds 75 characters at line ";
inline constexpr std::string_view kBadMargin =
    "PDRCHK detected README.PDR with an invalid Left Margin";
// The six leading spaces are printed, so trimming them changes the output.
inline constexpr std::string_view kBadMarginRule = "      Left Margins must be 5 characters";

// Command line, walk and outcome.
inline constexpr std::string_view kBadOption = "PDRCHK detected an invalid command line option";
inline constexpr std::string_view kBadFormat = "PDRCHK detected invalid README.PDR format";
inline constexpr std::string_view kOrderLayout =
    "Please order your copy of READPDR.FMT to get a corrected layout";
inline constexpr std::string_view kErrorAtLine = "Error occurred at line ";
inline constexpr std::string_view kLoopEnds = "LOOP ENDS";
inline constexpr std::string_view kInvalidTitle = "Invalid Field Title on Line ";
inline constexpr std::string_view kEmptyLineRequired = "Empty line required between fields at ";

// Values on the title line.
inline constexpr std::string_view kSpaceRequired = "Space required after title in line ";
inline constexpr std::string_view kProgramNameRequired = "Program Name Required on Line ";
inline constexpr std::string_view kVersionRequired = "Version Number required on line ";
inline constexpr std::string_view kSoftwareTypeRequired = "Software Type required on line ";
inline constexpr std::string_view kDiskNumberRequired = "Disk Number required on line ";
// "Quanity" is the printed spelling; correcting it would break a script that matches the text.
inline constexpr std::string_view kInvalidDiskQuantity = "Invalid Disk Quanity on line ";
inline constexpr std::string_view kCategoryRequired = "Catagory required on line ";
inline constexpr std::string_view kOneLineRequired = "1 Line Description required on line ";
// The limit of 40 is written into the text, so only the line number is appended, unlike the
// "exceeds " texts below, which take their limit as a value.
inline constexpr std::string_view kOneLineTooLong =
    "1 Line Description exceeds 40 char limit on line ";
inline constexpr std::string_view kKeywordsRequired = "Keywords required on line ";
// Some texts say "at line" and others "on line", so the ending cannot be moved into one shared
// suffix without changing output.
inline constexpr std::string_view kBbsNameRequired = "BBS Name required at line ";
inline constexpr std::string_view kInvalidBbsName = "Invalid BBS Name at line ";
inline constexpr std::string_view kLastUpdateRequired = "Last Update required at line ";
inline constexpr std::string_view kSpellingRequired = "Spelling Verification required on line ";

// Blocks.
inline constexpr std::string_view kHardwareRequired = "Hardware Requirements Required on line ";
// Complete as it stands: it ends without a space because no line number follows, and its 29 is
// fixed text.
inline constexpr std::string_view kHardwareTooManyLines =
    "Hardware Requirements limited to 29 lines";
inline constexpr std::string_view kSoftwareRequired = "Software Requirements required on line ";
inline constexpr std::string_view kSoftwareTooManyLines =
    "Software Requirements limited to 29 lines";
inline constexpr std::string_view kTwoLineRequired = "2 Line Description required on line ";
inline constexpr std::string_view kTwoLineTooLong =
    "2 Line Description exceeds 140 char limit on line ";
inline constexpr std::string_view kLongRequired = "Long Description required at line ";
inline constexpr std::string_view kLongTooLong = "Long Description exceeds ";
inline constexpr std::string_view kInstallationRequired =
    "Installation Instructions required at line ";
inline constexpr std::string_view kInstallationTooLong = "Installation Instructions exceeds ";
inline constexpr std::string_view kStartupRequired = "Startup Instructions required at line ";
inline constexpr std::string_view kStartupTooLong = "Startup Instructions exceeds ";
inline constexpr std::string_view kCompanyRequired =
    "Author Name or Author Company Name required on line ";
inline constexpr std::string_view kCompanyTooLong = "Author Company Name exceeds ";
inline constexpr std::string_view kAddressRequired = "Author/Company Address required at line ";
inline constexpr std::string_view kAddressWarning = "Warning";
inline constexpr std::string_view kAddressTooLong = "Address exceeds ";
inline constexpr std::string_view kDistributionRequired =
    "Distribution/Authorization Required at line ";
inline constexpr std::string_view kDistributionTooLong = "Distribution/Authorization exceeds ";
inline constexpr std::string_view kAspTooLong = "ASP Remarks exceeds ";
inline constexpr std::string_view kSpecialTooLong = "Special Comments exceeds ";
inline constexpr std::string_view kVendorTooLong = "Vendor Remarks exceeds ";
// Shared second half for limits counted in characters. It needs both outer spaces, since a number
// stands on each side.
inline constexpr std::string_view kCharLimitAtLine = " char limit at line ";
// The counterpart for limits counted in lines; picking the wrong one of the two would misstate the
// unit of the limit.
inline constexpr std::string_view kLineLimitAtLine = " line limit at line ";

// The file list.
inline constexpr std::string_view kFileListFormat = "Incorrect format of File List at line ";
inline constexpr std::string_view kFileListRequired = "File List required at line ";

// The stamp.
inline constexpr std::string_view kPreviouslyVerified =
    "PDR file previously verified, use 'V' option";
inline constexpr std::string_view kVerificationFailed = "PDRCHK verification of README.PDR failed";
inline constexpr std::string_view kVerified = "PDRCHK successfuly verified ";
inline constexpr std::string_view kVerificationIdIs = "Verification ID is : ";
// The file's name follows, then one of the three endings below. Each of those starts with a comma,
// so no space belongs after the name.
inline constexpr std::string_view kStampNotWritten = "PDRCHK could not write the stamp into ";
inline constexpr std::string_view kStampNotWrittenKept = ", the file is unchanged";
// Unlike kStampNotWrittenKept, this tells the user that the file may hold part of a stamp.
inline constexpr std::string_view kStampNotUndone = ", and could not undo a partial stamp";
// Here the stamp is complete, but it may not survive a crash or power loss.
inline constexpr std::string_view kStampNotSafe = ", the stamp is written but not safe on disk";

// Why a stamp was not written: the line below the one that names the file, where the program
// itself refuses (otherwise the system's own reason stands there).
inline constexpr std::string_view kReasonChanged = "it was changed during the check";
// When the names could not be exchanged back after such a change: where the edit is kept.
inline constexpr std::string_view kReasonChangedKeptAside =
    "; its name could not be given back, and the changed file is kept as ";
inline constexpr std::string_view kReasonNoLength = "its length cannot be read";
inline constexpr std::string_view kReasonReadOnly = "the file is read-only";
// Replacing a file by renaming a copy over it leaves its other hard links on the old contents, so
// the names would no longer share one file.
inline constexpr std::string_view kReasonHardLinks = "the file has other hard links";
// Ctrl-Z is byte 0x1A, the DOS end-of-text mark; the size named here counts what comes after it.
// The 64 is fixed text.
inline constexpr std::string_view kReasonTailTooLarge =
    "more than 64 MiB stand behind its early Ctrl-Z";
// Ends in a colon and a space because a further reason follows on the same line, whereas the
// reasons above are complete.
inline constexpr std::string_view kReasonNoCopy = "no stamped copy can be made in its folder: ";
// A newly created file gets its owner from the process that makes it, so swapping in a copy
// without restoring these could change who may use the file.
inline constexpr std::string_view kReasonOwner =
    "the stamped copy cannot keep its owner, group and permissions: ";
inline constexpr std::string_view kReasonNoRename = "the stamped copy cannot replace it: ";
// A rename changes the folder's entry, so flushing the file's own data does not by itself make the
// new name durable.
inline constexpr std::string_view kReasonFolderSync = "its folder cannot be flushed: ";

// Another program holds the file, or the machine ran out of memory.
inline constexpr std::string_view kLockBusy = "PDRCHK could not lock ";
// Follows the file's name, hence the leading comma. The 10 seconds must agree with the time
// actually waited.
inline constexpr std::string_view kLockBusyWhy = ", another program kept it busy for 10 seconds";
// The view points at a literal in static storage, so reaching this text allocates nothing; copying
// it into a std::string may.
inline constexpr std::string_view kOutOfMemory = "PDRCHK ran out of memory";

// The closing line of every run.
inline constexpr std::string_view kBanner =
    "PDRCHK  Ver. 1.0B   README.PDR layout checker, free to copy";

}  // namespace pdrchk::msg
