// The real pdrlint on a real file system: what it refuses, a huge file judged at once, and a
// fix written in place with the file's permissions kept.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "e2e/scratch.h"
#include "support/description.h"

namespace pdrchk::testing {
namespace {

class Pdrlint : public Scratch {
  protected:
    void SetUp() override {
        Scratch::SetUp();
        linter_ = bin_ / "pdrlint";
        fs::copy_file(PDRLINT_BINARY, linter_);
    }
    // Runs pdrlint in the work folder; standard error is not kept.
    Ran lint(std::vector<std::string> arguments = {}) {
        return launch({linter_, std::move(arguments), work_});
    }

    fs::path linter_;
};

TEST_F(Pdrlint, PipeAndDeviceAreRefusedWithoutBeingRead) {
    ASSERT_EQ(::mkfifo((work_ / "PIPE.PDR").c_str(), 0666), 0);
    EXPECT_EQ(lint({"PIPE.PDR"}).exit_status, 2);
    EXPECT_EQ(lint({"/dev/zero"}).exit_status, 2);
    EXPECT_EQ(lint({"missing.pdr"}).exit_status, 2);
    EXPECT_EQ(lint().exit_status, 2);  // no README.PDR here
}

TEST_F(Pdrlint, GigabyteWithoutACrIsJudgedAtOnce) {
    { std::ofstream(description(), std::ios::binary) << "     "; }
    fs::resize_file(description(), std::uintmax_t{1} << 30U);
    const Ran ran = lint();  // a hang would be killed by the run's time limit
    EXPECT_EQ(ran.exit_status, 1);
    EXPECT_NE(ran.out.find("README.PDR:1:76: error: line is longer than 75 characters [PDR101]"),
              std::string::npos)
        << ran.out;
}

TEST_F(Pdrlint, FixRewritesTheFileKeepingItsPermissions) {
    write_file(description(), lf_only(Description().bytes()));
    write_file(work_ / "TESTPROG.EXE", "");
    fs::permissions(description(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(lint().exit_status, 1);
    const Ran fixed = lint({"--fix"});
    EXPECT_EQ(fixed.exit_status, 0) << fixed.out;
    EXPECT_EQ(read_file(description()), Description().bytes());
    EXPECT_EQ(fs::status(description()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const Ran checked = launch({program_, {}, work_});
    EXPECT_NE(checked.out.find("PDRCHK successfuly verified README.PDR"), std::string::npos);
}

TEST_F(Pdrlint, NothingIsWrittenWithoutFix) {
    const std::string original = lf_only(Description().bytes());
    write_file(description(), original);
    const auto modified = fs::last_write_time(description());
    lint({"--format=json"});
    lint({"--diff"});
    EXPECT_EQ(read_file(description()), original);
    EXPECT_EQ(fs::last_write_time(description()), modified);
}

// A full disk under standard output is said on standard error and gives 2; a reader that went
// away ends nothing and is not said.
TEST_F(Pdrlint, FailedStandardOutputIsSaidButABrokenPipeIsNot) {
    write_file(description(), Description().bytes());
    write_file(work_ / "TESTPROG.EXE", "");
    const fs::path err_file = root_ / "stderr";
    for (const char* format : {"--format=json", "--format=text", "--format=sarif"}) {
        Launch full{
            "/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", linter_.string(), format}, work_};
        full.error_file = err_file;
        EXPECT_EQ(launch(full).exit_status, 2) << format;
        EXPECT_EQ(read_file(err_file),
                  "pdrlint: cannot write to standard output: No space left on device\n")
            << format;
    }
    Launch gone{linter_, {"-r", "."}, work_};
    gone.reader_goes_away = true;
    gone.error_file = err_file;
    EXPECT_EQ(launch(gone).exit_status, 0);
    EXPECT_EQ(read_file(err_file), "");
}

}  // namespace
}  // namespace pdrchk::testing

namespace pdrchk::testing {
namespace {

// The configuration is looked for up to the checkout's top, the folder holding .git: one in
// the folder above it is never read (here it is malformed, which would end the run with 2).
TEST_F(Pdrlint, ConfigurationIsFoundUpToTheCheckoutsTop) {
    const fs::path top = root_ / "checkout";
    const fs::path sub = top / "programs" / "myprog";
    fs::create_directories(sub);
    fs::create_directories(top / ".git");
    write_file(root_ / "pdrlint.toml", "select = [\"PDR9\"]\n");
    write_file(sub / "README.PDR", Description().set(2, {":VERSION:"}).bytes());
    write_file(sub / "TESTPROG.EXE", "");
    write_file(sub / "README.PDR~", "");
    const auto lint_in = [&](std::vector<std::string> arguments) {
        return launch({linter_, std::move(arguments), sub});
    };
    const Ran plain = lint_in({});
    EXPECT_EQ(plain.exit_status, 1);
    EXPECT_EQ(plain.out,
              "README.PDR:3: error: the version is required [PDR302]\n"
              "README.PDR: 1 error\n");
    write_file(top / ".pdrlint.toml", "ignore = [\"PDR302\"]\n");
    const Ran ignored = lint_in({});
    EXPECT_EQ(ignored.exit_status, 1);
    EXPECT_EQ(ignored.out,
              "README.PDR: passes pdrlint's selection; pdrchk.exe would not stamp it: 1 ignored "
              "error\n");
    EXPECT_EQ(lint_in({"--no-config"}).out, plain.out);
    EXPECT_EQ(lint_in({"--config", (root_ / "pdrlint.toml").string()}).exit_status, 2);
}

}  // namespace
}  // namespace pdrchk::testing
