// Writing the stamp: where it goes, what stays behind it, and that a failed write leaves the
// file byte for byte as it was.
#include "stamp/guarded_write.h"
#include "stamp/prior_stamp.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/description.h"
#include "support/rule_probe.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

using Lines = std::vector<std::string>;

// With an eight-character identifier the block is 210 bytes: 66 for the heading line, 67 for the
// credit line and 77 for the owner line, line ends included.
const std::string kStamp = stamp_block(kValidId);
// Data behind an early Ctrl-Z sends the run down its second write path: a stamped copy is built
// and takes the file's name, where a plain description is written in place. Tests that loop over
// both texts cover both paths.
const std::string kTailed = Description().bytes() +
                            "\x1a"
                            "kept\r\n";

std::string ctrl_z(std::size_t count) {
    return std::string(count, '\x1a');
}

// The scan that looks for an earlier stamp behind the fields, run on `lines` from walk_end.
std::pair<bool, std::int16_t> scan(const Lines& lines, std::int16_t walk_end) {
    const TrailingScan trailing = scan_for_prior_stamp(line_store_of(lines), walk_end);
    return {trailing.marker_found, static_cast<std::int16_t>(trailing.end)};
}

TEST(PriorStampScan, SearchesFromWalkEndToTheNextToLastLine) {
    const std::string credit = "     x by the PDRCHK developers";
    EXPECT_EQ(scan({"     a", ""}, 2), std::make_pair(false, std::int16_t{2}));
    EXPECT_EQ(scan({"     a", "", "     b"}, 2), std::make_pair(false, std::int16_t{3}));
    EXPECT_EQ(scan({"     a", "", "", "", "     b"}, 2), std::make_pair(false, std::int16_t{5}));
    EXPECT_TRUE(scan({"     a", "", credit, "     b"}, 2).first);
    EXPECT_TRUE(scan({"     a", "     PDR Stamp Owner:", "     b"}, 2).first);
    // The last line is never searched, nor any line before walk_end.
    EXPECT_FALSE(scan({"     a", "", credit}, 2).first);
    EXPECT_FALSE(scan({credit, "", "     b"}, 2).first);
}

// The stamp starts where the Ctrl-Z stood and no new Ctrl-Z is written after it, so the file ends
// with the stamp's last line end.
TEST(StampPlace, OneTrailingCtrlZIsOverwritten) {
    const std::string text = Description().bytes();
    Session session(text + ctrl_z(1));
    session.run();
    EXPECT_EQ(session.file(), text + kStamp);
}

// A tail of nothing but Ctrl-Z bytes is overwritten, not shifted: the 210-byte stamp covers the
// first 210 of the 300, and 90 remain. The file keeps its length, and re-verification must still
// find the stamp in front of those 90.
TEST(StampPlace, SurplusCtrlZBytesRemainBehindTheStamp) {
    const std::string text = Description().bytes();
    Session session(text + ctrl_z(300));
    session.run();
    EXPECT_EQ(session.file(), text + kStamp + ctrl_z(300 - kStamp.size()));
    EXPECT_EQ(session.run("V"), screen(kLoopEnds + verified(kValidId)));
}

// Once other data follows the Ctrl-Z bytes, none of the tail may be overwritten. All 13 bytes,
// including the two leading Ctrl-Z, move behind the stamp, unlike a tail made of Ctrl-Z alone.
TEST(StampPlace, DataAfterAnEarlyCtrlZIsKeptBehindTheStamp) {
    const std::string text = Description().bytes();
    const std::string tail = ctrl_z(2) + "old data\r\n" + ctrl_z(1);
    Session session(text + tail);
    EXPECT_EQ(session.run(), screen(kLoopEnds + verified(kValidId)));
    EXPECT_EQ(session.file(), text + kStamp + tail);
    EXPECT_EQ(session.run("V"), screen(kLoopEnds + verified(kValidId)));
    // A second run without the option sees the stamp in front of the tail and declines, so stamps
    // do not pile up.
    EXPECT_EQ(session.run(), screen({"PDR file previously verified, use 'V' option"}));
}

TEST(StampPlace, LargeTailIsShiftedWhole) {
    const std::string text = Description().bytes();
    std::string tail = ctrl_z(1);
    // The blocks are numbered so that a block lost, repeated or moved out of order during the
    // shift shows up in the comparison; a tail of equal bytes would hide it.
    for (int i = 0; tail.size() < 200'000; ++i) {
        tail += "block " + std::to_string(i) + "\r\n";
    }
    Session session(text + tail);
    session.run();
    EXPECT_EQ(session.file(), text + kStamp + tail);
}

TEST(StampPlace, LastLineWithoutLineEndGetsOneFirst) {
    std::string text = Description().trailing({"     note"}).bytes();
    // Cuts the final CR LF, so the text ends in "note". Without a line end written first, the
    // stamp heading would run on from that line.
    text.resize(text.size() - 2);
    Session session(text);
    EXPECT_EQ(session.run(), screen(kLoopEnds + verified(kValidId)));
    EXPECT_EQ(session.file(), text + "\r\n" + kStamp);
    EXPECT_EQ(session.run("V"), screen(kLoopEnds + verified(kValidId)));
}

// The CR alone already counts as a line end. The stamp follows it directly, and no CR LF is put in
// between.
TEST(StampPlace, TextEndingInALoneCrNeedsNoLineEnd) {
    std::string text = Description().trailing({"     note"}).bytes();
    text.resize(text.size() - 1);  // ends "note\r"
    Session session(text + ctrl_z(1) + "x");
    session.run();
    EXPECT_EQ(session.file(), text + kStamp + ctrl_z(1) + "x");
}

// An empty line and a line of text both stand between the fields and the stamp. Neither may change
// the identifier that the second run computes.
TEST(StampRoundTrip, ExtraTrailingLineStillReverifies) {
    for (const std::string& extra : {std::string(), std::string("     a closing note")}) {
        Session session(Description().trailing({extra}).bytes());
        EXPECT_EQ(session.run(), screen(kLoopEnds + verified(kValidId)));
        EXPECT_EQ(session.run("V"), screen(kLoopEnds + verified(kValidId)));
    }
}

TEST(StampCapacity, FileThatTheStampWouldOverfillIsNotStamped) {
    // The stamp adds three lines, so 305 becomes 308, the line named in the message; 307 passes
    // that line with the first line of the stamp. Both fit before stamping, which is why the
    // refusal has to count the stamp as well.
    for (const int count : {305, 307}) {
        const std::string original = passing_description(count);
        Session session(original);
        EXPECT_EQ(session.run(),
                  screen(kLoopEnds + Lines{"PDRCHK Found README.PDR Too long at line 308",
                                           "A README.PDR file must not exceed 300 lines"}));
        EXPECT_EQ(session.file(), original);
        // The refusal comes before the first write, so the unchanged file is not the result of an
        // undo.
        EXPECT_EQ(session.system.write_calls, 0);
    }
}

// 304 lines and three of stamp make 307, one below the line that is refused. The V run has to load
// the stamped file whole and print the same screen as the first run.
TEST(StampCapacity, LargestStampableFileReverifies) {
    Session session(passing_description(304));
    const std::string first = session.run();
    ASSERT_NE(first.find("successfuly verified"), std::string::npos) << first;
    EXPECT_EQ(session.run("V"), first);
}

const Lines kUnchanged{"PDRCHK could not write the stamp into README.PDR, the file is unchanged"};

TEST(StampFailure, ReadOnlyFileIsReportedAndLeftAlone) {
    const std::string original = Description().bytes();
    Session session(original);
    session.system.read_only.insert("README.PDR");
    EXPECT_EQ(session.run(), screen(kLoopEnds + kUnchanged + Lines{"Permission denied"}));
    // The bell rings once for the whole failure, although the message takes two lines.
    EXPECT_EQ(session.system.bells, 1);
    EXPECT_EQ(session.file(), original);
}

// By the time the flush fails the stamp has been written over the three Ctrl-Z bytes and past the
// old end. The undo must put those bytes back and cut the file to its old length.
TEST(StampFailure, FailedFlushIsUndone) {
    const std::string original = Description().bytes() + ctrl_z(3);
    Session session(original);
    session.system.fail_sync = true;
    EXPECT_EQ(session.run(), screen(kLoopEnds + kUnchanged + Lines{"Input/output error"}));
    EXPECT_EQ(session.file(), original);
}

// The 210-byte stamp over three Ctrl-Z bytes makes the file 207 bytes longer, so restoring it
// needs the cut that fails here. The message must then not claim that the file is unchanged.
TEST(StampFailure, UndoThatFailsTooIsReported) {
    const std::string original = Description().bytes() + ctrl_z(3);
    Session session(original);
    session.system.fail_sync = true;
    session.system.fail_truncate = true;  // the undo cannot cut the file back
    EXPECT_EQ(session.run(),
              screen(kLoopEnds +
                     Lines{"PDRCHK could not write the stamp into README.PDR, and could not undo "
                           "a partial stamp",
                           "Input/output error"}));
}

TEST(StampPlace, WhatWasPrintedReachesTheReaderBeforeTheFileIsTouched) {
    for (const std::string& original : {Description().bytes(), kTailed}) {
        Session session(original);
        session.run();
        // At the first write the reader has the loop's end but no word of success, since the write
        // can still fail. Both write paths must flush the output at this point.
        EXPECT_EQ(session.system.out_at_first_write, "\r\nLOOP ENDS\r\n");
    }
}

// Makes the run's writes fail after every possible number of bytes in turn, until one run
// writes the stamp whole; each failed run must leave the file exactly as it was.
void expect_every_failure_undone(const std::string& original) {
    // The loop has no upper limit of its own: it ends at the first budget large enough for the
    // whole write. The budget loses its value when it runs out, so one that still has a value
    // marks a run in which no write failed.
    for (std::size_t budget = 0;; ++budget) {
        Session session(original);
        session.system.write_budget = budget;
        const std::string out = session.run();
        if (session.system.write_budget.has_value()) {
            EXPECT_NE(out.find("successfuly verified"), std::string::npos);
            return;  // the budget was never exhausted: all writes fit
        }
        EXPECT_EQ(out, screen(kLoopEnds + kUnchanged + Lines{"No space left on device"}))
            << "failing after " << budget << " bytes";
        // ASSERT leaves only this helper, so the first damaged file ends this series of budgets
        // and the caller goes on with its next text.
        ASSERT_EQ(session.file(), original) << "failing after " << budget << " bytes";
    }
}

TEST(StampFailure, WriteFailingAtAnyByteLeavesTheFileAsItWas) {
    expect_every_failure_undone(Description().bytes());
    // Forty Ctrl-Z bytes are fewer than the stamp's 210, so a failure can strike while old bytes
    // are being replaced or while the file is growing. The undo has to cope with both.
    expect_every_failure_undone(Description().bytes() + ctrl_z(40));
}

TEST(StampFailure, FailedShiftOfATailIsUndone) {
    expect_every_failure_undone(Description().bytes() + ctrl_z(1) + "kept\r\n" + ctrl_z(2));
}

// Each row makes one step of the copy path fail. Whichever step it is, the original keeps its name
// and bytes, the copy is removed, and the message gives the step's own reason below the common
// line.
TEST(StampFailure, FailedCopyLeavesTheOriginalAndNoCopyBehind) {
    struct Row {
        CopyStep step;
        Lines message;
    };
    const Row rows[] = {
        {CopyStep::create, kUnchanged + Lines{"no stamped copy can be made in its folder: "
                                              "Permission denied"}},
        {CopyStep::keep_owner,
         kUnchanged + Lines{"the stamped copy cannot keep its owner, group and permissions: "
                            "Operation not permitted"}},
        {CopyStep::keep_attributes,
         kUnchanged + Lines{"the stamped copy cannot keep its extended attributes: "
                            "Operation not supported"}},
        {CopyStep::sync, kUnchanged + Lines{"Input/output error"}},
        {CopyStep::commit,
         kUnchanged + Lines{"the stamped copy cannot replace it: Device or resource busy"}},
    };
    for (const Row& row : rows) {
        Session session(kTailed);
        session.system.failing_step = row.step;
        EXPECT_EQ(session.run(), screen(kLoopEnds + row.message));
        EXPECT_EQ(session.file(), kTailed);
        EXPECT_EQ(session.system.copies_left, 0);
        EXPECT_EQ(session.system.write_calls, 0) << "the original is never written in place";
    }
}

// Flushing the folder comes after the copy has taken the name, so this failure is not undone. The
// file holds the stamp and its tail, and the message says that only the safety on disk is in
// doubt.
TEST(StampFailure, FolderThatCannotBeFlushedIsReportedWithTheStampInPlace) {
    Session session(kTailed);
    session.system.failing_step = CopyStep::sync_folder;
    EXPECT_EQ(session.run(),
              screen(kLoopEnds + Lines{"PDRCHK could not write the stamp into README.PDR, the "
                                       "stamp is written but not safe on disk",
                                       "its folder cannot be flushed: Input/output error"}));
    EXPECT_EQ(session.file(), Description().bytes() + kStamp + ctrl_z(1) + "kept\r\n");
}

TEST(StampFailure, TailLargerThanAnyCopyBlockIsCopiedWholeOrNotAtAll) {
    std::string tail = ctrl_z(1);
    for (int i = 0; tail.size() < 300'000; ++i) {
        tail += "block " + std::to_string(i) + "\r\n";
    }
    const std::string original = Description().bytes() + tail;
    // Both budgets are smaller than the tail of at least 300,000 bytes, so the copy breaks off
    // partway, once early and once late. The partial copy must be gone afterwards.
    for (const std::size_t budget : {std::size_t{70'000}, std::size_t{200'000}}) {
        Session session(original);
        session.system.write_budget = budget;
        EXPECT_EQ(session.run(), screen(kLoopEnds + kUnchanged + Lines{"No space left on device"}));
        EXPECT_EQ(session.file(), original);
        EXPECT_EQ(session.system.copies_left, 0);
    }
}

TEST(StampFailure, TailBeyondTheBoundIsNotCopied) {
    const std::string text = Description().bytes();
    std::string original = text + ctrl_z(1) + "x";
    // Replaces the short tail by one that is a single byte over the bound, its leading Ctrl-Z
    // included: the size counts from the end of the text.
    original.resize(text.size() + kMaxKeptTail + 1, 'x');
    Session session(original);
    EXPECT_EQ(session.run(), screen(kLoopEnds + kUnchanged +
                                    Lines{"more than 64 MiB stand behind its early Ctrl-Z"}));
    // The tail is measured first, so no copy is even begun for a file that will be refused.
    EXPECT_EQ(session.system.copies_started, 0);
    EXPECT_EQ(session.file(), original);
}

// Root may open a file for writing whatever its mode says, so a successful open proves nothing.
// The mode is checked by itself, on both write paths and before a copy is started.
TEST(StampFailure, FileThatNobodyMayWriteIsNotWrittenByRootEither) {
    for (const std::string& original : {Description().bytes(), kTailed}) {
        Session session(original);
        session.system.read_only_mode.insert("README.PDR");
        EXPECT_EQ(session.run(), screen(kLoopEnds + kUnchanged + Lines{"the file is read-only"}));
        EXPECT_EQ(session.file(), original);
        EXPECT_EQ(session.system.copies_started, 0);
    }
}

// Giving a copy the file's name needs rights on the folder, not on the file. The copy path must
// therefore ask for write access itself, or it would replace a file that the in-place path has to
// leave alone.
TEST(StampFailure, HandleThatCannotWriteRefusesBothWritePaths) {
    for (const std::string& original : {Description().bytes(), kTailed}) {
        Session session(original);
        session.system.read_only.insert("README.PDR");
        EXPECT_EQ(session.run(), screen(kLoopEnds + kUnchanged + Lines{"Permission denied"}));
        EXPECT_EQ(session.file(), original);
        EXPECT_EQ(session.system.copies_started, 0);
    }
}

// A copy that takes the name would leave the other links on the old, unstamped file, so the two
// names would no longer share their contents.
TEST(StampFailure, FileWithOtherHardLinksIsNotReplaced) {
    Session session(kTailed);
    session.system.link_counts["README.PDR"] = 2;
    EXPECT_EQ(session.run(),
              screen(kLoopEnds + kUnchanged + Lines{"the file has other hard links"}));
    EXPECT_EQ(session.file(), kTailed);
    // Without data behind an early Ctrl-Z the stamp is written in place, links and all.
    Session plain(Description().bytes());
    plain.system.link_counts["README.PDR"] = 2;
    EXPECT_EQ(plain.run(), screen(kLoopEnds + verified(kValidId)));
}

// `text` with its eleventh byte changed, as an editor would change it.
std::string edited_at_10(std::string text) {
    text[10] = 'X';
    return text;
}

// Another program at the moment between the check and the write (the second time the run asks
// what the path leads to).
void edit_before_the_write(Session& session, const std::function<void(FakeSystem&)>& edit) {
    // The hook runs later, after this helper has returned, so it holds its own copy of `edit`.
    session.system.on_file_id = [edit](FakeSystem& system, int call) {
        if (call == 2) {
            edit(system);
        }
    };
}

TEST(StampFailure, FileChangedBetweenTheCheckAndTheWriteIsNotStamped) {
    const Lines changed = kUnchanged + Lines{"it was changed during the check"};
    const std::string original = Description().bytes();
    struct Row {
        const char* name;
        std::function<void(FakeSystem&)> edit;
        std::string left;  // what the file holds afterwards
    };
    // Each row defeats a weaker check: the first keeps the length and changes one byte, the second
    // changes the length, and the third keeps every byte and differs only in the file's identity.
    const Row rows[] = {
        {"edited in place", [](FakeSystem& system) { system.files["README.PDR"][10] = 'X'; },
         edited_at_10(original)},
        {"cut short",
         [&](FakeSystem& system) { system.files["README.PDR"].resize(original.size() - 2); },
         original.substr(0, original.size() - 2)},
        {"replaced under its name",
         [](FakeSystem& system) { system.replace_identity("README.PDR"); }, original},
    };
    for (const Row& row : rows) {
        Session session(original);
        edit_before_the_write(session, row.edit);
        EXPECT_EQ(session.run(), screen(kLoopEnds + changed)) << row.name;
        EXPECT_EQ(session.file(), row.left) << row.name;
        EXPECT_EQ(session.system.write_calls, 0) << row.name;
    }
}

// A file that cannot be read again cannot be shown to be the one that was checked, so the run
// treats it as changed and does not write.
TEST(StampFailure, FileThatCannotBeReadBackIsNotStamped) {
    Session session(Description().bytes());
    session.system.fail_read_at = true;
    EXPECT_EQ(session.run(),
              screen(kLoopEnds + kUnchanged + Lines{"it was changed during the check"}));
    EXPECT_EQ(session.file(), Description().bytes());
}

}  // namespace
}  // namespace pdrchk::testing

namespace pdrchk::testing {
namespace {

// Another program edits the file after the copy was filled, as it is about to take the name: the
// copy gives way and the edit stays, in place or behind the text.
TEST(StampFailure, EditMadeAsTheCopyTakesTheNameIsKept) {
    struct Row {
        std::string name;
        std::function<void(std::string&)> edit;
    };
    // The second edit lies behind the text and the kept tail, so comparing the checked text alone
    // would miss it, and the copy would drop the added bytes.
    const Row rows[] = {
        {"in the text", [](std::string& file) { file[3] = 'x'; }},
        {"behind the text", [](std::string& file) { file += "more"; }},
    };
    for (const Row& row : rows) {
        Session session(kTailed);
        session.system.before_commit = [&](FakeSystem& system) {
            row.edit(system.files.at("README.PDR"));
        };
        std::string edited = kTailed;
        row.edit(edited);
        EXPECT_EQ(session.run(),
                  screen(kLoopEnds + kUnchanged + Lines{"it was changed during the check"}))
            << row.name;
        EXPECT_EQ(session.file(), edited) << row.name;
        // The earlier check prints the same message. This count shows that the edit was caught as
        // the copy took the name.
        EXPECT_EQ(session.system.changed_at_commit, 1) << row.name;
        EXPECT_EQ(session.system.copies_left, 0) << row.name;
    }
}

// The same edit where the names cannot be given back once the copy has taken the name: the run
// says that the file is not as it was and where the edited original is kept, and that file is
// not one the clean-up of leftover copies would remove.
TEST(StampFailure, EditThatCannotBeGivenItsNameBackIsKeptAsideAndNamed) {
    Session session(kTailed);
    session.system.exchange_back_fails = true;
    session.system.before_commit = [](FakeSystem& system) {
        system.files.at("README.PDR") += "more";
    };
    const std::string edited = kTailed + std::string("more");
    EXPECT_EQ(session.run(),
              screen(kLoopEnds +
                     Lines{"PDRCHK could not write the stamp into README.PDR, and could not "
                           "undo a partial stamp",
                           "it was changed during the check; its name could not be given back, "
                           "and the changed file is kept as README.PDR.kept"}));
    // A missing file makes at() throw, so the test also fails when nothing was kept under the name
    // in the message.
    EXPECT_EQ(session.system.files.at("README.PDR.kept"), edited);
}

// Only a run that may stamp asks for more than reading.
TEST(StampAccess, OnlyARunThatMayStampOpensForWriting) {
    struct Row {
        std::string tail;
        FileAccess access;
    };
    for (const Row& row : {Row{"", FileAccess::read_write}, Row{"V", FileAccess::read},
                           Row{"X", FileAccess::read}}) {
        Session session(Description().bytes());
        session.run(row.tail);
        // Without this, a run that opened nothing would pass, because the loop below would have
        // nothing to compare.
        ASSERT_FALSE(session.system.accesses.empty()) << row.tail;
        for (const FileAccess access : session.system.accesses) {
            EXPECT_EQ(access, row.access) << "tail \"" << row.tail << "\"";
        }
    }
}

}  // namespace
}  // namespace pdrchk::testing
