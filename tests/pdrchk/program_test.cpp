// Whole runs through the fake system: exactly what the console shows, whether the bell rang,
// and what became of README.PDR.
#include "pdrchk/program.h"

#include <gtest/gtest.h>

#include "stamp/guarded_write.h"
#include "support/description.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(StartUpRun, FailuresPrintTheirLineTheBellAndTheBanner) {
    Session old_system(Description().bytes());
    // The start-up tests put the limit between 199 (refused) and 200 (accepted), so 110 is too
    // old.
    old_system.system.version = 110;
    EXPECT_EQ(old_system.run(), screen({"PDRCHK Requires DOS version 2.x and above"}));
    EXPECT_EQ(old_system.system.bells, 1);

    Session renamed(Description().bytes());
    renamed.system.reported_own_path = "C:\\TOOLS\\CHECK.EXE";
    EXPECT_EQ(renamed.run(), screen({"PDRCHK must have the file name PDRCHK.EXE"}));

    Session missing;
    // With the fake emptied, neither the current folder nor the folder of the executable has a
    // description to offer.
    missing.system.files.clear();
    EXPECT_EQ(missing.run(), screen({"PDRCHK did NOT find the README.PDR file"}));
    EXPECT_EQ(missing.system.bells, 1);
}

TEST(FailingRun, BellRingsAfterTheFindingsAndBeforeTheBanner) {
    Session session(Description().set(2, {":VERSION:"}).bytes());
    session.run();
    // The transcript holds the bell as \a among the printed text, so it proves the order; the
    // bells counter could only prove that it rang.
    EXPECT_EQ(session.system.transcript,
              "\r\nLOOP ENDS\r\nVersion Number required on line 3\r\n\a" + kBannerLine);
}

TEST(PassingRun, StampsTheFileAndPrintsItsIdentifier) {
    const std::string original = Description().bytes();
    Session session(original);
    EXPECT_EQ(session.run(), screen(kLoopEnds + verified(kValidId)));
    EXPECT_EQ(session.system.bells, 0);
    // The stamp is appended: the original bytes must remain as they were, in front of it.
    EXPECT_EQ(session.file(), original + stamp_block(kValidId));
}

TEST(PassingRun, BesideTheExecutableShowsTheWholePath) {
    FakeSystem system;
    // The current folder has no README.PDR here, so the run falls back to the folder of the
    // executable and prints the full path instead of the bare name.
    system.files["C:\\TOOLS\\README.PDR"] = Description().bytes();
    run_program(system);
    EXPECT_EQ(system.out,
              screen(kLoopEnds + Lines{"PDRCHK successfuly verified C:\\TOOLS\\README.PDR",
                                       "Verification ID is : " + kValidId}));
}

TEST(PassingRun, StampedFileIsRefusedThenReverified) {
    Session session(Description().bytes());
    session.run();
    // Kept after the first run has stamped the file, so the later comparisons show that neither
    // the refusal nor a V run changes a byte.
    const std::string stamped = session.file();
    EXPECT_EQ(session.run(), screen({"PDR file previously verified, use 'V' option"}));
    EXPECT_EQ(session.file(), stamped);
    for (const char* option : {"V", "v", "/V", " /v "}) {
        // The count is taken before each run because the stamping run already wrote. Comparing it
        // afterwards also catches a write that would put back identical bytes, which the
        // comparison of contents cannot see.
        const int opens = session.system.write_calls;
        EXPECT_EQ(session.run(option), screen(kLoopEnds + verified(kValidId))) << option;
        EXPECT_EQ(session.file(), stamped);
        EXPECT_EQ(session.system.write_calls, opens) << "V must not write the file";
    }
}

TEST(PassingRun, AddressWarningIsPrintedAtOnceAndDoesNotFail) {
    // The title line's value (4) and eight lines of 70 make 564 characters within 9 lines.
    Description d;
    // The value on the title line is Road, the 4 characters in the sum above.
    Lines address{margined(":AUTHOR/COMPANY ADDRESS: Road")};
    for (int i = 0; i < 8; ++i) {
        // The margin of 5 characters and 65 letters make 70 per line, so 4 + 8 * 70 = 564 is just
        // over the limit of 560.
        address.push_back(margined(std::string(65, 'a')));
    }
    d.set_raw(21, address);
    Session session(d.bytes());
    // The title line and eight more: the warning names the line on which the address ends.
    const int last_address_line = d.title_line(21) + 8;
    const std::string out = session.run();
    // Only the text before the success line is compared. The warning stands ahead of LOOP ENDS,
    // whereas the findings of a failing run come after it.
    EXPECT_EQ(out.substr(0, out.find("PDRCHK successfuly")),
              "Warning\r\nAddress exceeds 560 char limit at line " +
                  std::to_string(last_address_line) + "\r\n\r\nLOOP ENDS\r\n");
    EXPECT_EQ(session.system.bells, 0);
}

TEST(FailingRun, PrintsEveryFindingInOrder) {
    const Description d = Description()
                              .set(2, {":VERSION:"})
                              .set(7, {":PART NUMBER: 0"})
                              .set(8, {":TOTAL PARTS: 0"})
                              .set(22, {":AUTHOR DAY PHONE:555"})
                              .set(26, {":AUTHOR GENIE ID:X"});
    const std::string original = d.bytes();
    Session session(original);
    EXPECT_EQ(session.run(), screen(kLoopEnds + Lines{"Version Number required on line 3",
                                                      "Invalid Disk Quanity on line 13",
                                                      "Invalid Disk Quanity on line 15",
                                                      "Space required after title in line 44",
                                                      "Space required after title in line 52"}));
    EXPECT_EQ(session.system.bells, 1);
    // A failing run must leave the file without a stamp.
    EXPECT_EQ(session.file(), original);
}

TEST(FailingRun, EmptyFileReportsEveryFieldInFull) {
    Session session("");
    Lines findings;
    // Both helpers append to one list, so the order of the calls below is the order expected on
    // the screen. The comma between two calls runs the left one first.
    auto title_at = [&](int line) {
        findings.push_back("Invalid Field Title on Line " + std::to_string(line));
    };
    auto add = [&](const std::string& text, int line) {
        findings.push_back(text + std::to_string(line));
    };
    title_at(1), add("Program Name Required on Line ", 1);
    title_at(2), add("Version Number required on line ", 2);
    title_at(3);
    title_at(4), add("Software Type required on line ", 4);
    title_at(5), title_at(6);
    // An empty disk field gives two findings, one for the missing number and one for the quantity,
    // both on the same line.
    title_at(7), add("Disk Number required on line ", 7), add("Invalid Disk Quanity on line ", 7);
    title_at(8), add("Disk Number required on line ", 8), add("Invalid Disk Quanity on line ", 8);
    title_at(9), add("Catagory required on line ", 9);
    title_at(10), add("Hardware Requirements Required on line ", 10);
    title_at(11), add("Software Requirements required on line ", 11);
    title_at(12), add("1 Line Description required on line ", 12);
    title_at(13), add("2 Line Description required on line ", 13);
    title_at(14), add("Long Description required at line ", 14);
    title_at(15), add("Installation Instructions required at line ", 15);
    title_at(16), add("Startup Instructions required at line ", 16);
    title_at(17), add("Keywords required on line ", 17);
    title_at(18), add("File List required at line ", 19);
    // The file list leaves the cursor on the line after its title: field 19 starts on line 20.
    title_at(20);
    title_at(21), add("Author Name or Author Company Name required on line ", 21);
    title_at(22), add("Author/Company Address required at line ", 22);
    // These five fields may be empty: they give a title finding and nothing about a value.
    for (int line = 23; line <= 27; ++line) {
        title_at(line);
    }
    title_at(28), add("BBS Name required at line ", 28);
    title_at(29), add("Last Update required at line ", 29);
    title_at(30), add("Distribution/Authorization Required at line ", 30);
    title_at(31), title_at(32), title_at(33);
    title_at(34), add("Spelling Verification required on line ", 34);
    EXPECT_EQ(session.run(), screen(kLoopEnds + findings));
    // There are 33 fields, each with a title finding. Twelve of them accept an empty value; the
    // other 21 give a value finding, and the two disk fields give one more each: 21 + 2 = 23.
    EXPECT_EQ(findings.size(), 33U + 23U);
}

TEST(FailingRun, FatalFindingDropsWhatWasCollected) {
    Lines lines = Description().set(2, {":VERSION:"}).lines();
    // Without its last line the description is incomplete, which is fatal. The version finding
    // collected earlier must then not be printed, and neither is LOOP ENDS.
    lines.pop_back();
    Session session(crlf_lines(lines));
    EXPECT_EQ(session.run(),
              screen({"PDRCHK detected invalid README.PDR format",
                      "Please order your copy of READPDR.FMT to get a corrected layout",
                      "Error occurred at line 67"}));
}

TEST(FailingRun, InvalidOptionPrintsOnlyItsMessage) {
    for (const char* option : {"-V", "VV", "/V V", "X"}) {
        Session session(Description().bytes());
        EXPECT_EQ(session.run(option), screen({"PDRCHK detected an invalid command line option"}));
        // Nothing may even try to write after a refused option, although the description itself
        // would pass.
        EXPECT_EQ(session.system.write_calls, 0);
    }
}

TEST(FailingRun, LoadingComesBeforeTheCommandLine) {
    // Both the file and the option are wrong. The margin message wins because the file is checked
    // while it is loaded, before the option is looked at.
    Session session("bad margin\r\n");
    EXPECT_EQ(session.run("X"), screen({"PDRCHK detected README.PDR with an invalid Left Margin",
                                        "      Left Margins must be 5 characters"}));
}

TEST(TrailingLines, OneExtraLinePassesTwoAreAFormatError) {
    Session one(Description().trailing({"     note"}).bytes());
    EXPECT_EQ(one.run(), screen(kLoopEnds + verified(kValidId)));

    // The empty line counts as an extra line too, so the note is the second one. Unlike the fatal
    // finding for a missing line, this format error is printed after LOOP ENDS.
    Session two(Description().trailing({"", "     note"}).bytes());
    EXPECT_EQ(two.run(), screen(kLoopEnds + Lines{"PDRCHK detected invalid README.PDR format",
                                                  "Please order your copy of READPDR.FMT to get a "
                                                  "corrected layout",
                                                  "Error occurred at line 69"}));
    EXPECT_EQ(two.file(), Description().trailing({"", "     note"}).bytes());
}

TEST(TrailingLines, MarkerBeforeTheLastLineMeansPreviouslyVerified) {
    // The second line is there so that the marker is not on the last line. Two extra lines would
    // otherwise be a format error, so the search for a marker comes before that check.
    Session session(Description().trailing({"     x by the PDRCHK developers", "     y"}).bytes());
    EXPECT_EQ(session.run(), screen({"PDR file previously verified, use 'V' option"}));
    // The last line itself is never searched.
    Session last(Description().trailing({"     PDR Stamp Owner: someone"}).bytes());
    EXPECT_EQ(last.run(), screen(kLoopEnds + verified(kValidId)));
}

TEST(TrailingLines, MarkersInsideFieldsAreNotSearched) {
    // The text that marks a stamped file after the last field is ordinary content inside a field,
    // so the run still stamps.
    Session session(
        Description().set(31, {":SPECIAL AUTHOR COMMENTS: by the PDRCHK developers"}).bytes());
    EXPECT_NE(session.run().find("successfuly verified"), std::string::npos);
}

TEST(PrintedPaths, ControlBytesAreShownEscapedAndCannotForgeALine) {
    // A folder whose name holds CR LF and the success line, and an escape sequence.
    const std::string folder = "C:\\X\r\nPDRCHK successfuly verified README.PDR\x1b[2J\\";
    FakeSystem system;
    system.reported_own_path = folder + "PDRCHK.EXE";
    // A description that is too long is used because its message prints the path in the middle of
    // a line. The expected text shows CR and LF as \r and \n, and the escape byte as \x1B with
    // upper-case hex digits.
    system.files[folder + "README.PDR"] = passing_description(306);
    run_program(system);
    EXPECT_EQ(system.out,
              screen(kLoopEnds + Lines{"PDRCHK Found C:\\X\\r\\nPDRCHK successfuly verified "
                                       "README.PDR\\x1B[2J\\README.PDR Too long at line 308",
                                       "A README.PDR file must not exceed 300 lines"}));
}

// C1 controls, raw or in their UTF-8 form, are escaped as pdrlint escapes them; a DOS name in
// its own code page (Latin-1 here) and valid UTF-8 print as they are.
TEST(PrintedPaths, C1ControlsAreShownEscaped) {
    struct Row {
        const char* name;
        // Serves as the folder of both the executable and the description, so the fallback look-up
        // finds the file there.
        std::string folder;
        std::string shown;
    };
    // Raw bytes 80 to 9F are escaped, while C9 lies outside that range and is kept. C2 9B is the
    // UTF-8 form of U+009B and has both bytes escaped. The dash E2 80 94 also holds bytes from
    // that range but is one valid character, so it stays whole. Literals are split where a
    // following digit or letter would join the hex escape.
    const Row rows[] = {
        {"RawCsi",
         "C:\\A\x9B"
         "2J\\",
         "C:\\A\\x9B2J\\"},
        {"RawFirstAndLast", "C:\\\x80\x9F\\", "C:\\\\x80\\x9F\\"},
        {"Utf8Csi",
         "C:\\A\xC2\x9B"
         "31m\\",
         "C:\\A\\xC2\\x9B31m\\"},
        {"Utf8FirstC1", "C:\\\xC2\x80\\", "C:\\\\xC2\\x80\\"},
        {"Latin1LetterKept", "C:\\CAF\xC9\\", "C:\\CAF\xC9\\"},
        {"Utf8DashKept",
         "C:\\A\xE2\x80\x94"
         "B\\",
         "C:\\A\xE2\x80\x94"
         "B\\"},
        {"NoBreakSpaceKept",
         "C:\\A\xC2\xA0"
         "B\\",
         "C:\\A\xC2\xA0"
         "B\\"},
    };
    for (const Row& row : rows) {
        FakeSystem system;
        system.reported_own_path = row.folder + "PDRCHK.EXE";
        system.files[row.folder + "README.PDR"] = Description().bytes();
        run_program(system);
        // The line end belongs to the searched text, so nothing may follow the path on its line.
        EXPECT_NE(system.out.find("PDRCHK successfuly verified " + row.shown + "README.PDR\r\n"),
                  std::string::npos)
            << row.name << ": " << system.out;
    }
}

TEST(PrintedPaths, PathsWithoutControlBytesPrintAsTheyAre) {
    FakeSystem system;
    // In UTF-8 this letter is C3 9C, whose second byte on its own would count as a C1 control; it
    // is kept because the two bytes are read as one character.
    system.reported_own_path = "C:\\Ü TOOLS\\PDRCHK.EXE";
    system.files["C:\\Ü TOOLS\\README.PDR"] = Description().bytes();
    run_program(system);
    EXPECT_NE(system.out.find("PDRCHK successfuly verified C:\\Ü TOOLS\\README.PDR\r\n"),
              std::string::npos)
        << system.out;
}

TEST(OutOfMemory, EndsWithAMessageAndTheBanner) {
    Session session(Description().bytes());
    // Without the exact name the run has to list the folder to find another spelling, and the
    // listing is where the fake runs out of memory.
    session.system.files.erase("README.PDR");
    session.system.files["readme.pdr"] = Description().bytes();
    session.system.listing_runs_out_of_memory = true;
    EXPECT_EQ(session.run(), screen({"PDRCHK ran out of memory"}));
    EXPECT_EQ(session.system.bells, 1);
}

}  // namespace
}  // namespace pdrchk::testing
