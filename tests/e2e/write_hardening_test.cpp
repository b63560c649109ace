// Where the real programs write when other users and programs move files under them: a user who
// owns the folder and flips README.PDR onto another's file, an editor that takes no lock, a
// run killed mid-copy, files with extended attributes, and the report of pdrlint -r.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "e2e/scratch.h"
#include "stamp/guarded_write.h"
#include "support/description.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

// Declaration order matters here, because constants of one file are initialised from top to
// bottom: kFixable is made from kText and needs it ready.
const std::string kText = Description().bytes();
const std::string kStamp = stamp_block(kValidId);
const std::string kFixable = lf_only(kText);
// The literal is split after \x1a because a hex escape takes in every hex digit that follows, and
// the d and a of "data" are hex digits.
const std::string kTail =
    "\x1a"
    "data kept behind the stamp\r\n";

bool is_root() {
    return ::geteuid() == 0;
}

// The names in `folder` that begin with a dot: hidden copies and reports.
std::vector<std::string> hidden_names(const fs::path& folder) {
    std::vector<std::string> names;
    // directory_iterator leaves out "." and "..", so an ordinary folder gives an empty list and a
    // test may simply check for empty().
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) {
            names.push_back(name);
        }
    }
    return names;
}

// An inode number is unique only within its device, so both are compared. Writing in place keeps
// the pair, while renaming a new file over the name changes it, even when the bytes are the same.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const fs::path& path) {
    // lstat describes the name itself: if a link had taken the place of the file, the link's own
    // inode would be returned and the comparison would fail.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return {info.st_dev, info.st_ino};
}

// A child process that runs `body` as `uid`, until it returns or is stopped.
pid_t start_as(uid_t uid, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The order is fixed: once setuid has given up root, the process may no longer change its
        // groups or its group id.
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) {
            ::_exit(126);
        }
        ::alarm(kRunTimeLimitSeconds * 10);
        // The alarm set just before bounds the child's life, so it also ends when the test dies
        // before calling stop(). Leaving by _exit keeps the child from flushing output buffers or
        // running exit handlers it inherited from the test process.
        body();
        ::_exit(0);
    }
    return child;
}

// SIGKILL cannot be caught or held back, and waitpid returns only after the child is gone. So
// nothing changes the folder after this call, and no zombie remains.
void stop(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

class WriteHardening : public Scratch {
  protected:
    void SetUp() override {
        // The base goes first because the linter is copied into its bin_ folder.
        Scratch::SetUp();
        linter_ = bin_ / "pdrlint";
        fs::copy_file(PDRLINT_BINARY, linter_);
    }

    // The two runs that write a description: pdrlint's fix, and pdrchk.exe's stamp over data
    // kept behind the text.
    struct Writer {
        fs::path program;
        std::vector<std::string> arguments;
        std::string original;
        std::string written;
    };
    std::vector<Writer> writers() const {
        return {Writer{linter_, {"--fix"}, kFixable, kText},
                Writer{program_, {}, kText + kTail, kText + kStamp + kTail}};
    }

    fs::path linter_;
};

// The attacker owns the folder and README.PDR in it; the victim is root's, elsewhere.
class FlippedByAnotherUser : public WriteHardening {
  protected:
    void SetUp() override {
        WriteHardening::SetUp();
        user_ = unprivileged_user();
        // Root is needed to give files away with chown and to start a child under another uid. A
        // skip inside SetUp also keeps the test body from running, so the tests may use *user_
        // without checking it.
        if (!is_root() || !user_) {
            GTEST_SKIP() << "needs root and an unprivileged user";
        }
        victim_folder_ = root_ / "victim";
        fs::create_directory(victim_folder_);
        attack_ = root_ / "attack";
        fs::create_directory(attack_);
        ASSERT_EQ(::chown(attack_.c_str(), *user_, *user_), 0);
        // Mode 0755 leaves the owner as the one ordinary user who can change entries. A refusal
        // here therefore comes from who owns the link, not from a folder that is open to
        // everybody.
        fs::permissions(attack_, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    }

    void place_victim(const std::string& bytes) {
        victim_ = victim_folder_ / "README.PDR";
        write_file(victim_, bytes);
        victim_bytes_ = bytes;
        // The identity is taken after the write, so it describes the file as the program will meet
        // it. Each case calls this again before its first run.
        victim_id_ = identity_of(victim_);
    }

    // The three checks catch different harm: a new identity means the file was replaced, other
    // bytes mean it was written in place, and a hidden name means a copy was left beside it. A
    // failed ASSERT leaves only this helper, so a caller that loops has to ask HasFatalFailure()
    // itself.
    void expect_victim_untouched(const std::string& when) {
        ASSERT_EQ(identity_of(victim_), victim_id_) << when;
        ASSERT_EQ(read_file(victim_), victim_bytes_) << when;
        ASSERT_TRUE(hidden_names(victim_folder_).empty()) << when;
    }

    // As the attacker: README.PDR in turn its own file with `own` and a link to the victim.
    pid_t start_flipping(const std::string& own) {
        const fs::path name = attack_ / "README.PDR";
        const fs::path file = attack_ / "own.tmp";
        const fs::path link = attack_ / "link.tmp";
        const fs::path victim = victim_;
        return start_as(*user_, [=] {
            // Both renames replace README.PDR atomically, so from the first round on the name
            // exists at every moment, as a file or as a link. Each rename also uses up its
            // temporary name, which lets the next round create own.tmp and link.tmp afresh. The
            // loop is meant to be ended by stop(), not by its count.
            for (long round = 0; round < 10'000'000; ++round) {
                write_file(file, own);
                ::rename(file.c_str(), name.c_str());
                ::symlink(victim.c_str(), link.c_str());
                ::rename(link.c_str(), name.c_str());
            }
        });
    }

    std::optional<uid_t> user_;
    fs::path victim_folder_, attack_, victim_;
    // What place_victim() recorded, and what expect_victim_untouched() compares with.
    std::string victim_bytes_;
    FileIdentity victim_id_;
};

TEST_F(FlippedByAnotherUser, LinkOfAnotherUserToRootsFileIsNotWrittenThrough) {
    struct Case {
        fs::path program;
        std::vector<std::string> arguments;
        std::string victim;
    };
    // Both inputs give the program something to write: line ends to fix for the linter, a missing
    // stamp for the other. An unchanged victim thus means that the write was refused, not that
    // there was nothing to do.
    for (const Case& c : {Case{linter_, {"--fix"}, kFixable}, Case{program_, {}, kText + kTail}}) {
        place_victim(c.victim);
        // Removes the link of the previous case, not the file it points to. Without this the
        // second symlink call would fail with EEXIST. In the first case there is nothing to
        // remove, which is no error.
        fs::remove(attack_ / "README.PDR");
        ASSERT_EQ(::symlink(victim_.c_str(), (attack_ / "README.PDR").c_str()), 0);
        // lchown changes the owner of the link itself, where chown would follow it and give the
        // victim away. The link was made by root, so without this step it would be root's own.
        ASSERT_EQ(::lchown((attack_ / "README.PDR").c_str(), *user_, *user_), 0);
        const Ran ran = launch({c.program, c.arguments, attack_});
        expect_victim_untouched(c.program.filename().string());
        EXPECT_NE(ran.out.find("it is reached through a link of another user"), std::string::npos)
            << ran.out;
    }
}

// Here the link is a folder in the middle of the path, while the last name is a regular file of
// root's. Looking only at README.PDR would find nothing unusual.
TEST_F(FlippedByAnotherUser, FolderLinkOfAnotherUserIsNotWrittenThrough) {
    place_victim(kFixable);
    const fs::path link = attack_ / "sub";
    ASSERT_EQ(::symlink(victim_folder_.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), *user_, *user_), 0);
    const Ran ran = launch({linter_, {"--fix", (link / "README.PDR").string()}, work_});
    expect_victim_untouched("through the folder link");
    EXPECT_NE(ran.out.find("it is reached through a link of another user"), std::string::npos)
        << ran.out;
}

TEST_F(FlippedByAnotherUser, VictimIsNeverReplacedWhileTheNameFlips) {
    struct Case {
        fs::path program;
        std::vector<std::string> arguments;
        std::string victim;
        int rounds;
    };
    for (const Case& c :
         {Case{linter_, {"--fix"}, kFixable, 300}, Case{program_, {}, kText + kTail, 200}}) {
        place_victim(c.victim);
        // The user's own file holds the same bytes as the victim, so a run finds work to do
        // whichever of the two the name leads to.
        const pid_t attacker = start_flipping(c.victim);
        for (int round = 0; round < c.rounds; ++round) {
            // The result is not looked at: a run may rightly write the user's own file or refuse,
            // depending on the moment. Only the victim has to stay the same.
            launch({c.program, c.arguments, attack_});
            expect_victim_untouched(c.program.filename().string() + " round " +
                                    std::to_string(round));
            // Leaves the loop instead of the test, so that stop() below still ends the child that
            // flips the name.
            if (HasFatalFailure()) {
                break;
            }
        }
        stop(attacker);
    }
}

TEST_F(WriteHardening, FolderThatOthersCanChangeIsNotWrittenForAnotherOwner) {
    if (!is_root() || !unprivileged_user()) {
        GTEST_SKIP() << "needs root and an unprivileged user";
    }
    const uid_t owner = *unprivileged_user();
    write_file(description(), kFixable);
    // The file now belongs to another user than the one running the linter, and the next line
    // opens the folder to everybody. The refusal is expected for the two together.
    ASSERT_EQ(::chown(description().c_str(), owner, owner), 0);
    fs::permissions(work_, fs::perms::all);  // anybody may rename entries in it
    const Ran refused = launch({linter_, {"--fix"}, work_});
    EXPECT_EQ(read_file(description()), kFixable);
    EXPECT_NE(refused.out.find("its folder can be changed by users other than its owner"),
              std::string::npos)
        << refused.out;
    // In a sticky folder an entry can be renamed or removed only by its owner, the folder's owner
    // or root. File, owner and arguments stay as they were, so this one bit decides between
    // refusal and fix.
    fs::permissions(work_, fs::perms::all | fs::perms::sticky_bit);  // a sticky folder is safe
    launch({linter_, {"--fix"}, work_});
    EXPECT_EQ(read_file(description()), kText);
}

// An editor rewrites the file in place, without a lock, at random moments of --fix runs: its
// finished edit is in the file at the end, fixed or not, never the fix of what it replaced.
TEST_F(WriteHardening, EditWithoutALockIsNeverLost) {
    const std::string edited = lf_only(Description().set(2, {":VERSION: 2.5"}).bytes());
    write_file(work_ / "TESTPROG.EXE", "");
    std::mt19937 random(20261224);
    for (int round = 0; round < 150; ++round) {
        write_file(description(), kFixable);
        const Child run = start({linter_, {"--fix"}, work_});
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<>(0, 3000)(random)));
        {
            const int fd = ::open(description().c_str(), O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, edited.data(), edited.size()),
                      static_cast<ssize_t>(edited.size()));
            ::close(fd);
        }
        finish(run);
        const std::string file = read_file(description());
        ASSERT_TRUE(file == edited || file == Description().set(2, {":VERSION: 2.5"}).bytes())
            << "round " << round << ": the edit was lost, the file holds "
            << (file == kText      ? "the fix"
                : file == kFixable ? "the original"
                                   : file);
        ASSERT_TRUE(hidden_names(work_).empty()) << "round " << round;
    }
}

// Another program that holds the file open for writing through a whole run, without a lock,
// keeps no run from writing it: the runs write as they do when nobody else has it open.
TEST_F(WriteHardening, FileOpenInAnotherProgramIsStillWritten) {
    write_file(work_ / "TESTPROG.EXE", "");
    for (const Writer& c : writers()) {
        write_file(description(), c.original);
        const int holder = ::open(description().c_str(), O_WRONLY);
        ASSERT_GE(holder, 0);
        launch({c.program, c.arguments, work_});
        ::close(holder);
        EXPECT_EQ(read_file(description()), c.written) << c.program;
        EXPECT_TRUE(hidden_names(work_).empty()) << c.program;
    }
}

TEST_F(WriteHardening, CopyOfAKilledRunIsRemovedByTheNext) {
    // 50 MiB behind the Ctrl-Z make the copying last long enough for a kill to fall into it.
    const std::string original = kText + "\x1a" + std::string(std::size_t{50} << 20, 'd');
    const fs::path locked = work_ / ".README.PDR.stamp-LIVE01";  // a copy that a run holds
    write_file(locked, "in use");
    // A flock belongs to the open file, so it lasts until `holder` is closed at the end of the
    // test. A killed process loses its locks at once, which is how an abandoned copy differs from
    // this one.
    const int holder = ::open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::mt19937 random(20261224);
    std::size_t left = 0;
    // A kill before the copy begins or after it is renamed leaves nothing behind, so the loop
    // tries up to ten delays and stops at the first leftover.
    for (int round = 0; round < 10 && left == 0; ++round) {
        write_file(description(), original);
        const Child child = start({program_, {}, work_});
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<>(20, 300)(random)));
        ::kill(child.pid, SIGKILL);
        finish(child);
        // One is taken off for LIVE01, which is hidden too and is there throughout.
        left = hidden_names(work_).size() - 1;
    }
    if (left == 0) {
        GTEST_SKIP() << "no run was killed while it copied";
    }
    write_file(description(), original);
    launch({program_, {}, work_});
    // The leftover of the killed run is gone, this run left none of its own, and the locked copy
    // was spared.
    EXPECT_EQ(hidden_names(work_), std::vector<std::string>{locked.filename().string()});
    ::close(holder);
}

// Sets an extended attribute; false when the file system has none of that kind.
bool set_attribute(const fs::path& path, const std::string& name, const std::string& value) {
    // Flags of 0 create the attribute or replace its value, whichever applies.
    return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

std::string attribute(const fs::path& path, const std::string& name) {
    // 256 bytes are ample for the values used here. The ACL below has five entries, which take 4 +
    // 5 * 8 = 44 bytes. A missing attribute, or a value too long for the buffer, makes getxattr
    // return -1 and gives an empty string.
    std::string value(256, '\0');
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return value;
}

TEST_F(WriteHardening, ExtendedAttributesAndAclAreKept) {
    write_file(work_ / "TESTPROG.EXE", "");
    for (const Writer& c : writers()) {
        write_file(description(), c.original);
        if (!set_attribute(description(), "user.origin", "vendor 17")) {
            GTEST_SKIP() << "no user attributes on this file system";
        }
        const bool with_acl =
            std::system(
                ("setfacl -m u:nobody:r " + description().string() + " 2>/dev/null").c_str()) == 0;
        const std::string acl = attribute(description(), "system.posix_acl_access");
        launch({c.program, c.arguments, work_});
        EXPECT_EQ(read_file(description()), c.written);
        EXPECT_EQ(attribute(description(), "user.origin"), "vendor 17");
        if (with_acl) {
            EXPECT_FALSE(acl.empty());
            EXPECT_EQ(attribute(description(), "system.posix_acl_access"), acl);
        }
        EXPECT_TRUE(hidden_names(work_).empty());
        fs::remove(description());
    }
}

class ReportPath : public WriteHardening {
  protected:
    void SetUp() override {
        WriteHardening::SetUp();
        fs::create_directories(work_ / "IN" / "A");
        // The text passes the linter, so a report that was written holds the line
        // "IN/A/README.PDR,pass", which the tests look for.
        write_file(work_ / "IN" / "A" / "README.PDR", kText);
    }
};

// Standard output and /dev/null are reached through links in the work folder, so that a run
// that replaced what the path names would replace only the link.
TEST_F(ReportPath, PipeAndStandardOutputAreWrittenNotReplaced) {
    fs::create_symlink("/dev/stdout", work_ / "OUT");
    fs::create_symlink("/dev/null", work_ / "NULL");
    const Ran to_stdout = launch({linter_, {"-r", "IN", "--report=OUT"}, work_});
    EXPECT_NE(to_stdout.out.find("IN/A/README.PDR,pass"), std::string::npos) << to_stdout.out;
    EXPECT_TRUE(fs::is_symlink(work_ / "OUT"));
    ASSERT_EQ(::mkfifo((work_ / "R.PIPE").c_str(), 0666), 0);
    // Held open for reading and writing, the pipe never blocks its writer, and what the run
    // wrote waits in it (far less than a pipe holds).
    const int pipe_fd = ::open((work_ / "R.PIPE").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipe_fd, 0);
    launch({linter_, {"-r", "IN", "--report=R.PIPE"}, work_});
    std::string read_back(65536, '\0');
    // The run is over, so a single read gets what it wrote. If the pipe is empty, O_NONBLOCK makes
    // the read fail instead of waiting, and the empty string then fails the check below.
    const ssize_t got = ::read(pipe_fd, read_back.data(), read_back.size());
    read_back.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    ::close(pipe_fd);
    EXPECT_NE(read_back.find("IN/A/README.PDR,pass"), std::string::npos) << read_back;
    EXPECT_TRUE(fs::is_fifo(work_ / "R.PIPE"));
    // What goes to /dev/null cannot be read back, so only the link is checked.
    launch({linter_, {"-r", "IN", "--report=NULL"}, work_});
    EXPECT_TRUE(fs::is_symlink(work_ / "NULL"));
    EXPECT_TRUE(hidden_names(work_).empty());
}

TEST_F(ReportPath, LinkIsFollowedAndItsTargetReplacedInItsFolder) {
    const fs::path reports = root_ / "reports";
    fs::create_directory(reports);
    write_file(reports / "R.CSV", "old");
    fs::create_symlink(reports / "R.CSV", work_ / "R.CSV");
    launch({linter_, {"-r", "IN", "--report=R.CSV"}, work_});
    EXPECT_TRUE(fs::is_symlink(work_ / "R.CSV"));
    EXPECT_NE(read_file(reports / "R.CSV").find("IN/A/README.PDR,pass"), std::string::npos);
    // A hidden file can be renamed over the target only within one file system, so leftovers are
    // looked for beside the target and not beside the link.
    EXPECT_TRUE(hidden_names(reports).empty());
}

TEST_F(ReportPath, NewReportTakesTheUmaskAndAReplacedOneKeepsItsMode) {
    const fs::path report = work_ / "R.CSV";
    // The run inherits this mask: a new file asked for with 0666 gets 0666 & ~027 = 0640, the mode
    // expected below.
    const mode_t before = ::umask(027);
    launch({linter_, {"-r", "IN", "--report=R.CSV"}, work_});
    EXPECT_EQ(fs::status(report).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // 0600 differs from the 0640 that the mask would give, so the second check can tell a kept
    // mode from a new one. The checks in between are EXPECTs, so the old mask is restored even
    // when one fails.
    fs::permissions(report, fs::perms::owner_read | fs::perms::owner_write);
    launch({linter_, {"-r", "IN", "--report=R.CSV"}, work_});
    ::umask(before);
    EXPECT_EQ(fs::status(report).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A description held locked keeps the scan waiting; SIGTERM then ends the run at once, with
// no report and no hidden file.
TEST_F(ReportPath, SigtermDuringTheScanEndsTheRunAndRemovesTheHiddenReport) {
    const int held = ::open((work_ / "IN" / "A" / "README.PDR").c_str(), O_RDWR);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const Child run = start({linter_, {"-r", "IN", "--report=R.CSV"}, work_});
    // Waits for the hidden report to appear, at most 500 * 10 ms = 5 s, so that the signal arrives
    // while there is something to remove.
    for (int wait = 0; wait < 500 && hidden_names(work_).empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(hidden_names(work_).empty()) << "the run did not start its report";
    ::kill(run.pid, SIGTERM);
    // The lock is let go only after the run has ended. Closing `held` earlier would let the scan
    // go on and perhaps finish its report.
    const Ran ran = finish(run);
    ::close(held);
    // The run has to die of the signal itself and not turn it into an ordinary exit code, so that
    // whoever started it can see why it ended.
    EXPECT_EQ(ran.signal, SIGTERM);
    EXPECT_FALSE(fs::exists(work_ / "R.CSV"));
    EXPECT_TRUE(hidden_names(work_).empty());
}

}  // namespace
}  // namespace pdrchk::testing

namespace pdrchk::testing {
namespace {

TEST_F(ReportPath, RootWritesNoReportThroughAnotherUsersLink) {
    const std::optional<uid_t> user = unprivileged_user();
    if (!is_root() || !user) {
        GTEST_SKIP() << "needs root and an unprivileged user";
    }
    const fs::path victim = root_ / "victim.conf";
    write_file(victim, "root's own\n");
    fs::create_symlink(victim, work_ / "R.CSV");
    ASSERT_EQ(::lchown((work_ / "R.CSV").c_str(), *user, *user), 0);
    launch({linter_, {"-r", "IN", "--report=R.CSV"}, work_});
    // The bytes show that the victim was not written, the link that it was not replaced, and root_
    // that no hidden file was left beside the victim.
    EXPECT_EQ(read_file(victim), "root's own\n");
    EXPECT_TRUE(fs::is_symlink(work_ / "R.CSV"));
    EXPECT_TRUE(hidden_names(root_).empty());
}

// Nor through another user's link to a device or a pipe, which root would otherwise write into
// directly: a pipe stands in for a disk here, with its reader open so that nothing blocks.
TEST_F(ReportPath, RootWritesNoReportThroughAnotherUsersLinkToAPipe) {
    const std::optional<uid_t> user = unprivileged_user();
    if (!is_root() || !user) {
        GTEST_SKIP() << "needs root and an unprivileged user";
    }
    const fs::path pipe = root_ / "disk";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // O_NONBLOCK lets this open return although nobody writes yet. O_CLOEXEC keeps the read end
    // out of the program that is launched.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    fs::create_symlink(pipe, work_ / "R.CSV");
    ASSERT_EQ(::lchown((work_ / "R.CSV").c_str(), *user, *user), 0);
    launch({linter_, {"-r", "IN", "--report=R.CSV"}, work_});
    char byte = 0;
    // 0 means that the pipe is empty and has no writer, and -1 that nothing could be read. A
    // result of 1 would be a byte of the report.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the report went into the pipe";
    ::close(reader);
    EXPECT_TRUE(fs::is_symlink(work_ / "R.CSV"));
}

}  // namespace
}  // namespace pdrchk::testing
