// The real pdrlint on a real file system: what it refuses, a huge file judged at once, and a
// fix written in place with the file's permissions kept.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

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

// The file a modern editor saves: LF line ends, curly quotes, an em dash, a (C) sign, a tab
// in a margin and one after a listed name, a paragraph break, trailing blanks; and two faults
// that only the author can mend: a 1-line description of 41 characters and a BBS name with 8
// characters before the dot.
const std::string kOneLine41 = "A tool that tidies every text file you ow";
const std::string kLongDescription =
    ":LONG DESCRIPTION: It tidies \xE2\x80\x9C"
    "text\xE2\x80\x9D files.";

Description modern_editor_description() {
    Description described;
    described.set(1, {":PROGRAM NAME: TESTPROG   "})
        .set(3, {":COPYRIGHT: \xC2\xA9 2026 A. Writer"})
        .set(12, {":1 LINE DESCRIPTION: " + kOneLine41})
        .set(14, {kLongDescription, "", "A second paragraph \xE2\x80\x94 short."});
    described.set_raw(15, {"\t:INSTALLATION INSTRUCTIONS: Copy it"});
    described.set(18, {":FILES ON THIS DISK AND DESCRIPTION:", "TESTPROG.EXE\tThe program"})
        .set(27, {":SUGGESTED BBS NAME: TESTPROG.ZIP"});
    return described;
}

std::string modern_editor_file() {
    return lf_only(modern_editor_description().bytes());
}

// "README.PDR:12:" and the code, for each finding line of pdrlint's text output.
std::vector<std::string> lines_and_codes(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t code = line.rfind("[PDR");
        if (line.starts_with("README.PDR:") && code != std::string::npos) {
            found.push_back(line.substr(0, line.find(':', 11) + 1) + line.substr(code + 1, 6));
        }
    }
    return found;
}

TEST_F(Pdrlint, TheFileAModernEditorSavesPassesInThreeRuns) {
    write_file(description(), modern_editor_file());
    write_file(work_ / "TESTPROG.EXE", "");
    const Description described = modern_editor_description();
    const auto at = [&](int field, int below = 0) {
        return "README.PDR:" + std::to_string(described.title_line(field) + below) + ":";
    };

    // The first run names every fault at its line.
    const Ran first = lint();
    EXPECT_EQ(first.exit_status, 1);
    const std::vector<std::string> expected_first{
        "README.PDR:1:PDR105", at(3) + "PDR506",     at(12) + "PDR312",
        at(14) + "PDR506",     at(14, 1) + "PDR210", at(14, 2) + "PDR506",
        at(15) + "PDR102",     at(18, 1) + "PDR322", at(27) + "PDR330"};
    EXPECT_EQ(lines_and_codes(first.out), expected_first) << first.out;
    EXPECT_NE(first.out.find("41 characters, at most 40"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("8 characters before the dot, at most 7"), std::string::npos);
    EXPECT_NE(first.out.find("a tab stands after \"TESTPROG.EXE\""), std::string::npos);

    // --fix mends all but the two.
    const Ran fixed = lint({"--fix"});
    EXPECT_EQ(fixed.exit_status, 1) << fixed.out;
    EXPECT_EQ(lines_and_codes(fixed.out),
              (std::vector<std::string>{at(12) + "PDR312", at(27) + "PDR330"}))
        << fixed.out;
    EXPECT_EQ(lint({"--fix"}).out, lint().out);  // its own output is its fixed point

    // The author's two edits, then pdrchk.exe stamps it.
    std::string text = read_file(description());
    text.replace(text.find(kOneLine41), kOneLine41.size(), kOneLine41.substr(1));
    text.replace(text.find("TESTPROG.ZIP"), 12, "TESTPRG.ZIP");
    write_file(description(), text);
    EXPECT_EQ(lint().exit_status, 0) << lint().out;
    const Ran stamped = launch({program_, {}, work_});
    EXPECT_NE(stamped.out.find("PDRCHK successfuly verified README.PDR"), std::string::npos)
        << stamped.out;
}

// --diff prints a diff that patch and git apply both apply, CR bytes and all, and then the
// findings the fixes would leave; it never writes.
TEST_F(Pdrlint, DiffAppliesWithPatchAndGitApply) {
    const std::string original = modern_editor_file();
    for (const std::string tool : {"patch -p1 --quiet", "git apply --whitespace=nowarn"}) {
        write_file(description(), original);
        write_file(work_ / "TESTPROG.EXE", "");
        const Ran diff = lint({"--diff", "README.PDR"});
        EXPECT_EQ(read_file(description()), original);
        EXPECT_EQ(diff.out.find("not written"), std::string::npos) << diff.out;
        EXPECT_NE(diff.out.find("PDR312"), std::string::npos) << diff.out;
        write_file(root_ / "fix.diff", diff.out);
        const std::string command =
            "cd '" + work_.string() + "' && " + tool + " < '" + (root_ / "fix.diff").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << tool << "\n" << diff.out;
        const std::string applied = read_file(description());
        write_file(description(), original);
        lint({"--fix"});
        EXPECT_EQ(applied, read_file(description())) << tool;
    }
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
