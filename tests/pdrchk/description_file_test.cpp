// README.PDR held for the run: which lock each run takes, a lock that another program keeps,
// and a file put under the name while the run waited.
#include "pdrchk/description_file.h"

#include <gtest/gtest.h>

#include "stamp/guarded_write.h"
#include "support/description.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(DescriptionLock, OnlyARunThatMayStampHoldsTheFileAlone) {
    Session session(Description().bytes());
    session.run();
    session.run("V");
    session.run("X");
    session.system.read_only.insert("README.PDR");
    // The first run stamped the file, so it is put back unstamped; the shared lock of the last run
    // then comes from the read-only mark alone.
    session.file() = Description().bytes();
    session.run();
    // In order: the plain run may stamp and locks exclusively; V, the refused X and the plain run
    // on a read-only file share the lock.
    EXPECT_EQ(session.system.locks_taken, (std::vector{LockKind::exclusive, LockKind::shared,
                                                       LockKind::shared, LockKind::shared}));
}

TEST(DescriptionLock, FileKeptBusyByAnotherProgramEndsTheRunUnchanged) {
    for (const char* option : {"", "V"}) {
        const std::string original = Description().bytes();
        Session session(original);
        session.system.lock_held_elsewhere = true;
        EXPECT_EQ(session.run(option),
                  screen({"PDRCHK could not lock README.PDR, another program kept it busy for "
                          "10 seconds"}));
        EXPECT_EQ(session.system.bells, 1);
        EXPECT_EQ(session.file(), original);
    }
}

TEST(DescriptionLock, FileStampedByAnotherRunMeanwhileIsReadAfresh) {
    // The other run renamed its stamped copy over the name while this one waited for the lock.
    const std::string stamped = Description().bytes() + stamp_block(kValidId) +
                                "\x1a"
                                "kept";
    Session session(Description().bytes() +
                    "\x1a"
                    "kept");
    session.system.on_file_id = [&](FakeSystem& system, int call) {
        // Only the first query swaps the file, so a further attempt finds a name that stays the
        // same and can settle on it.
        if (call == 1) {
            system.files["README.PDR"] = stamped;
            system.replace_identity("README.PDR");
        }
    };
    // This message has to come from the stamped text, since the text the session began with
    // carries no stamp.
    EXPECT_EQ(session.run(), screen({"PDR file previously verified, use 'V' option"}));
    EXPECT_EQ(session.file(), stamped);
}

TEST(DescriptionLock, NameThatKeepsChangingGivesUp) {
    Session session(Description().bytes());
    // The call number is ignored, so each query gives the name another identity and no attempt can
    // settle. The run ends with the same message as a lock that stays busy, and without a write.
    session.system.on_file_id = [](FakeSystem& system, int) {
        system.replace_identity("README.PDR");
    };
    EXPECT_EQ(session.run(),
              screen({"PDRCHK could not lock README.PDR, another program kept it busy for 10 "
                      "seconds"}));
    EXPECT_EQ(session.file(), Description().bytes());
}

TEST(DescriptionLock, FileRemovedMeanwhileIsNotFound) {
    Session session(Description().bytes());
    // The file vanishes while its identity is being asked for, so the run ends as if there had
    // been no file instead of blaming the lock.
    session.system.on_file_id = [](FakeSystem& system, int) { system.files.clear(); };
    EXPECT_EQ(session.run(), screen({"PDRCHK did NOT find the README.PDR file"}));
}

}  // namespace
}  // namespace pdrchk::testing
