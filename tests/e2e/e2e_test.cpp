// The real pdrchk.exe in a temporary folder: start-up on a real file system, the bytes it
// prints, the stamp it writes, and the failures only a real system can produce.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "stamp/stamp_writer.h"
#include "support/description.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr unsigned kRunTimeLimitSeconds = 20;  // a hung run is killed, and the test fails

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Ran {
    int exit_status = -1;  // -1: did not exit normally
    std::string out;
};

struct Launch {
    fs::path executable = {};
    Lines arguments = {};
    fs::path folder = {};
    std::optional<uid_t> as_user = {};  // run as this unprivileged user
    std::optional<rlim_t> file_size_limit = {};
    bool reader_goes_away = false;  // standard output's reader closes at once
};

Ran launch(const Launch& how) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();  // no controlling terminal: the bell stays silent
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        if (how.file_size_limit) {
            const rlimit limit{*how.file_size_limit, *how.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (how.as_user) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(*how.as_user) != 0 ||
                ::setuid(*how.as_user) != 0) {
                ::_exit(126);
            }
        }
        if (::chdir(how.folder.c_str()) != 0) {
            ::_exit(126);
        }
        ::alarm(kRunTimeLimitSeconds);
        std::vector<char*> argv{const_cast<char*>(how.executable.c_str())};
        for (const std::string& argument : how.arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(how.executable.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    Ran ran;
    if (how.reader_goes_away) {
        ::close(pipe_ends[0]);
    } else {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
            ran.out.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(pipe_ends[0]);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        ran.exit_status = WEXITSTATUS(status);
    }
    return ran;
}

// A fresh folder, open to every user, with its own copy of the program.
class Scratch : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pdrchk-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::permissions(root_, fs::perms::all);
        bin_ = root_ / "bin";
        work_ = root_ / "work";
        fs::create_directories(bin_);
        fs::create_directories(work_);
        fs::permissions(bin_, fs::perms::all);
        fs::permissions(work_, fs::perms::all);
        program_ = bin_ / "pdrchk.exe";
        fs::copy_file(PDRCHK_BINARY, program_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    Ran run(Lines arguments = {}) { return launch({program_, std::move(arguments), work_}); }
    fs::path description() const { return work_ / "README.PDR"; }

    fs::path root_, bin_, work_, program_;
};

const std::string kValidId = "PDRV053C";

TEST_F(Scratch, BundledExampleIsStampedAndReverified) {
    const std::string example = read_file(PDRCHK_EXAMPLE);
    ASSERT_FALSE(example.empty());
    write_file(description(), example);
    const Ran first = run();
    EXPECT_EQ(first.exit_status, 0);
    ASSERT_NE(first.out.find("PDRCHK successfuly verified README.PDR\r\n"), std::string::npos)
        << first.out;
    const std::string stamped = read_file(description());
    EXPECT_EQ(stamped.substr(0, example.size()), example);
    const Ran again = run({"V"});
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(read_file(description()), stamped);
    EXPECT_EQ(run().out, screen({"PDR file previously verified, use 'V' option"}));
}

TEST_F(Scratch, OutputIsCrLfLinesWithoutBell) {
    write_file(description(), Description().set(2, {":VERSION:"}).bytes());
    const Ran ran = run();
    EXPECT_EQ(ran.exit_status, 0);
    EXPECT_EQ(ran.out, screen(kLoopEnds + Lines{"Version Number required on line 3"}));
    EXPECT_EQ(ran.out.find('\a'), std::string::npos);
}

TEST_F(Scratch, DescriptionBesideTheExecutableIsFoundThroughTheRealFolder) {
    write_file(bin_ / "README.PDR", Description().bytes());
    // Started through a symbolic link elsewhere, the program still finds its own folder.
    const fs::path link = root_ / "PDRCHK.EXE";
    fs::create_symlink(program_, link);
    const Ran ran = launch({link, {}, work_});
    EXPECT_EQ(ran.out, screen(kLoopEnds +
                              Lines{"PDRCHK successfuly verified " + (bin_ / "README.PDR").string(),
                                    "Verification ID is : " + kValidId}));
}

TEST_F(Scratch, ProgramMustBeNamedPdrchkExe) {
    write_file(description(), Description().bytes());
    const fs::path renamed = bin_ / "check.exe";
    fs::rename(program_, renamed);
    const Ran ran = launch({renamed, {}, work_});
    EXPECT_EQ(ran.exit_status, 0);
    EXPECT_EQ(ran.out, screen({"PDRCHK must have the file name PDRCHK.EXE"}));
    EXPECT_EQ(read_file(description()), Description().bytes());
}

TEST_F(Scratch, OnlyARegularFileCountsAsTheDescription) {
    const Ran none = run();
    EXPECT_EQ(none.out, screen({"PDRCHK did NOT find the README.PDR file"}));

    fs::create_directory(description());
    EXPECT_EQ(run().out, screen({"PDRCHK did NOT find the README.PDR file"}));
    fs::remove(description());

    ASSERT_EQ(::mkfifo(description().c_str(), 0666), 0);
    EXPECT_EQ(run().out, screen({"PDRCHK did NOT find the README.PDR file"}));
    fs::remove(description());

    fs::create_symlink("/dev/zero", description());
    EXPECT_EQ(run().out, screen({"PDRCHK did NOT find the README.PDR file"}));
}

TEST_F(Scratch, NameInLowerCaseIsFound) {
    write_file(work_ / "readme.pdr", Description().bytes());
    EXPECT_EQ(run().out, screen(kLoopEnds + Lines{"PDRCHK successfuly verified readme.pdr",
                                                  "Verification ID is : " + kValidId}));
}

TEST_F(Scratch, ArgumentsAreJoinedIntoTheCommandTail) {
    write_file(description(), Description().bytes());
    EXPECT_EQ(run({"/V", "V"}).out, screen({"PDRCHK detected an invalid command line option"}));
    EXPECT_EQ(run({" v "}).out, screen({"PDRCHK verification of README.PDR failed"}));
}

TEST_F(Scratch, ReaderThatGoesAwayDoesNotStopTheRun) {
    write_file(description(), Description().bytes());
    const Ran ran = launch({program_, {}, work_, {}, {}, true});
    EXPECT_EQ(ran.exit_status, 0);
    EXPECT_EQ(read_file(description()), Description().bytes() + stamp_block(kValidId));
}

// Root writes through any file mode: read-only cases run as an unprivileged user.
std::optional<uid_t> unprivileged_user() {
    if (::geteuid() != 0) {
        return ::geteuid();
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        return std::nullopt;
    }
    return nobody->pw_uid;
}

const Lines kUnchanged{"PDRCHK could not write the stamp into README.PDR, the file is unchanged"};

TEST_F(Scratch, ReadOnlyDescriptionIsLeftAsItWas) {
    const std::optional<uid_t> user = unprivileged_user();
    if (!user) {
        GTEST_SKIP() << "running as root and no user 'nobody' to drop to";
    }
    write_file(description(), Description().bytes());
    fs::permissions(description(),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Launch how{program_, {}, work_};
    how.as_user = user;
    const Ran ran = launch(how);
    EXPECT_EQ(ran.exit_status, 0);
    EXPECT_EQ(ran.out, screen(kLoopEnds + kUnchanged + Lines{"Permission denied"}));
    EXPECT_EQ(read_file(description()), Description().bytes());
}

TEST_F(Scratch, WriteStoppedByTheFileSizeLimitIsUndone) {
    const std::string plain = Description().bytes();
    const std::string with_tail = plain + "\x1a" + std::string(5000, 'k');
    for (const std::string& original : {plain, with_tail}) {
        write_file(description(), original);
        Launch how{program_, {}, work_};
        how.file_size_limit = original.size() + 10;
        const Ran ran = launch(how);
        EXPECT_EQ(ran.exit_status, 0);
        EXPECT_EQ(ran.out, screen(kLoopEnds + kUnchanged + Lines{"File too large"}));
        EXPECT_EQ(read_file(description()), original);
    }
}

// Hostile files: each run ends, with a defined message and the banner, and writes nothing.
class Hostile : public Scratch {
  protected:
    // Runs the program on the file as it stands and checks that it was left alone.
    void expect_refused(const Lines& message) {
        const std::uintmax_t size = fs::file_size(description());
        const auto modified = fs::last_write_time(description());
        const Ran ran = run();
        EXPECT_EQ(ran.exit_status, 0);
        EXPECT_EQ(ran.out, screen(message));
        EXPECT_EQ(fs::file_size(description()), size);
        EXPECT_EQ(fs::last_write_time(description()), modified);
    }
};

const Lines kLongLine{"Line exceeds 75 characters at line 1"};

TEST_F(Hostile, GigabyteWithoutAnyCr) {
    { std::ofstream(description(), std::ios::binary) << "     "; }
    fs::resize_file(description(), std::uintmax_t{1} << 30U);  // sparse: the rest reads as NULs
    expect_refused(kLongLine);
}

TEST_F(Hostile, TenMillionShortLines) {
    std::string block;
    for (int i = 0; i < 100'000; ++i) {
        block += "     a\r\n";
    }
    {
        std::ofstream out(description(), std::ios::binary);
        for (int i = 0; i < 100; ++i) {
            out << block;
        }
    }
    expect_refused({"PDRCHK Found README.PDR Too long at line 308",
                    "A README.PDR file must not exceed 300 lines"});
}

TEST_F(Hostile, NulBytes) {
    write_file(description(), std::string(1 << 20, '\0'));
    expect_refused(kLongLine);
}

TEST_F(Hostile, RandomBytesEndAsTheInMemoryRunDoes) {
    std::uint32_t state = 12345;
    for (int round = 0; round < 8; ++round) {
        std::string bytes(4096, '\0');
        for (char& c : bytes) {
            state = state * 1664525U + 1013904223U;
            c = static_cast<char>(state >> 24U);
        }
        if (round % 2 == 1) {
            bytes.replace(0, 5, "     ");  // past the margin test, to the length test
        }
        write_file(description(), bytes);
        Session in_memory(bytes);
        const std::string expected = in_memory.run();
        const Ran ran = run();
        EXPECT_EQ(ran.out, expected) << "round " << round;
        EXPECT_EQ(read_file(description()), bytes);
    }
}

TEST_F(Hostile, UnreadableFileIsNotFound) {
    const std::optional<uid_t> user = unprivileged_user();
    if (!user) {
        GTEST_SKIP() << "running as root and no user 'nobody' to drop to";
    }
    write_file(description(), Description().bytes());
    fs::permissions(description(), fs::perms::none);
    Launch how{program_, {}, work_};
    how.as_user = user;
    const Ran ran = launch(how);
    EXPECT_EQ(ran.exit_status, 0);
    EXPECT_EQ(ran.out, screen({"PDRCHK did NOT find the README.PDR file"}));
}

}  // namespace
}  // namespace pdrchk::testing
