// Re-verification: which stamp is read, which identifier it holds, and when it fails.
#include "stamp/reverify.h"

#include <gtest/gtest.h>

#include <functional>

#include "stamp/guarded_write.h"
#include "support/description.h"
#include "support/rule_probe.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

using Lines = std::vector<std::string>;

// Spelled out here, with the five-space margin and the three spaces before the identifier, so that
// stamped_then can hold a written stamp against fixed text.
const std::string kHeading = "     :PDR  Program  Description  Record  Verified # :   ";
const std::string kCredit = "     The PDR Verifier 1.0B by the PDRCHK developers, free to copy";
const std::string kOwner =
    "     PDR Stamp Owner: PDRCHK open release, keep these three lines unchanged";
const std::string kFailed = "PDRCHK verification of README.PDR failed";

TEST(FindStamp, LastStampWinsAndItsIdIsTakenAsStored) {
    const LineStore store = line_store_of(
        {kHeading + "AAAAAAAA", kCredit, kOwner, "", kHeading + "BBBB bbb", kCredit, kOwner});
    const std::optional<FoundStamp> stamp = find_stamp(store);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->stamp_line_number, 5);
    EXPECT_EQ(stamp->stored_id, "BBBB bbb");
}

// Characters in front of the margin do no harm, but substr(5) removes the five spaces themselves,
// and the heading is then no longer recognised.
TEST(FindStamp, HeadingIsASubstringWithItsMargin) {
    EXPECT_TRUE(find_stamp(line_store_of({"xx" + kHeading + "12345678", kCredit, kOwner})));
    EXPECT_FALSE(find_stamp(line_store_of({kHeading.substr(5) + "12345678", kCredit, kOwner})));
}

// In turn: no credit line, no owner line, a store that ends too early, and the right lines in the
// wrong order.
TEST(FindStamp, BothFollowingLinesMustHoldTheirMarkers) {
    EXPECT_FALSE(find_stamp(line_store_of({kHeading + "12345678", kOwner, kOwner})));
    EXPECT_FALSE(find_stamp(line_store_of({kHeading + "12345678", kCredit, kCredit})));
    EXPECT_FALSE(find_stamp(line_store_of({kHeading + "12345678", kCredit})));
    EXPECT_FALSE(find_stamp(line_store_of({kCredit, kOwner, kHeading + "12345678"})));
    // The markers may stand anywhere in their lines.
    EXPECT_TRUE(find_stamp(line_store_of(
        {kHeading + "12345678", "      by the PDRCHK developers!", "     ?PDR Stamp Owner:"})));
}

// A stamped description, changed by `edit` on its lines.
std::string stamped_then(const std::function<void(Lines&)>& edit) {
    Session session(Description().bytes());
    session.run();
    Lines lines = Description().lines();
    lines.push_back(kHeading + kValidId);
    lines.push_back(kCredit);
    lines.push_back(kOwner);
    // Makes sure that the lines rebuilt here are exactly what the run wrote, so a later failure
    // comes from `edit` and not from a wrong starting point.
    EXPECT_EQ(session.file(), crlf_lines(lines));
    edit(lines);
    return crlf_lines(lines);
}

TEST(Reverify, UnstampedFileFailsBeforeTheWalk) {
    Session session(Description().set(2, {":VERSION:"}).bytes());
    EXPECT_EQ(session.run("V"), screen({kFailed}));
    EXPECT_EQ(session.system.bells, 1);
}

TEST(Reverify, ChangedStampFailsBeforeTheWalk) {
    Session missing_owner(stamped_then([](Lines& lines) { lines.pop_back(); }));
    EXPECT_EQ(missing_owner.run("V"), screen({kFailed}));
    Session heading_last(stamped_then([](Lines& lines) { lines.resize(lines.size() - 2); }));
    EXPECT_EQ(heading_last.run("V"), screen({kFailed}));
}

// The heading is third from the end. Its stamp is still found, so the walk takes place; the
// comparison after it is exact, and both small letters and two added spaces make it fail.
TEST(Reverify, ChangedIdentifierFailsAfterTheWalk) {
    Session lower(
        stamped_then([](Lines& lines) { lines[lines.size() - 3] = kHeading + "pdrv053c"; }));
    EXPECT_EQ(lower.run("V"), screen(kLoopEnds + Lines{kFailed}));
    Session spaced(stamped_then([](Lines& lines) { lines[lines.size() - 3] += "  "; }));
    EXPECT_EQ(spaced.run("V"), screen(kLoopEnds + Lines{kFailed}));
}

TEST(Reverify, SameLengthsKeepTheIdentifier) {
    // TESTPROG becomes PROGTEST: no counted length changes.
    Session session(
        stamped_then([](Lines& lines) { lines[0] = margined(":PROGRAM NAME: PROGTEST"); }));
    EXPECT_EQ(session.run("V"), screen(kLoopEnds + verified(kValidId)));
}

// The new value breaks no rule, but its length enters the identifier, which then differs from the
// stored one.
TEST(Reverify, LongerValueFailsAfterTheWalk) {
    Session session(stamped_then([](Lines& lines) { lines[2] = margined(":VERSION: 1.01"); }));
    EXPECT_EQ(session.run("V"), screen(kLoopEnds + Lines{kFailed}));
}

// A broken rule ends the run with its finding, and the general failure line is not added.
TEST(Reverify, BrokenRuleGivesTheFindings) {
    Session session(stamped_then([](Lines& lines) { lines[2] = margined(":VERSION:"); }));
    EXPECT_EQ(session.run("V"), screen(kLoopEnds + Lines{"Version Number required on line 3"}));
}

TEST(Reverify, LinesBetweenTheFieldsAndTheStampAreNotExamined) {
    Session session(stamped_then([](Lines& lines) {
        // The new lines go in front of the heading, so the stamp's three lines stay together at
        // the end.
        lines.insert(lines.end() - 3, {"", "     anything", "", "     more"});
    }));
    EXPECT_EQ(session.run("V"), screen(kLoopEnds + verified(kValidId)));
}

}  // namespace
}  // namespace pdrchk::testing
