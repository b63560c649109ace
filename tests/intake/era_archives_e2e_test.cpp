// The archives of the era through the real pdrlint: ARJ made by Debian's arj, ARC by arc, LZH
// by lha (jlha-utils; libarchive reads it) and a ZIP of shrunk entries from the generator in
// support/, each holding a description and the files of its list, with a truncated and a
// corrupt copy of each; then the same tree with no extractor to be found, and extractors that
// fail, hang, crash or flood (shell scripts under the extractor's name on the PATH). The
// archives are made here by those tools, at test time.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "e2e/scratch.h"
#include "support/description.h"
#include "support/shrunk_zip.h"

namespace pdrchk::testing {
namespace {

const fs::path kArj = "/usr/bin/arj";
const fs::path kArc = "/usr/bin/arc";
const fs::path kLha = "/usr/bin/lha";
const fs::path kSevenZip = "/usr/bin/7zz";
const fs::path kNomarch = "/usr/bin/nomarch";

// Sets PATH for the runs of one test and puts it back after.
class PathFor {
  public:
    explicit PathFor(const std::string& value) {
        if (const char* old = ::getenv("PATH")) {
            old_ = old;
        }
        ::setenv("PATH", value.c_str(), 1);
    }
    PathFor(const PathFor&) = delete;
    PathFor& operator=(const PathFor&) = delete;
    ~PathFor() {
        if (old_) {
            ::setenv("PATH", old_->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
    }

  private:
    std::optional<std::string> old_;
};

class ArchivesOfTheEra : public Scratch {
  protected:
    void SetUp() override {
        Scratch::SetUp();
        linter_ = bin_ / "pdrlint";
        fs::copy_file(PDRLINT_BINARY, linter_);
        fs::copy_file(PDRLINT_READER_BINARY, bin_ / "pdrlint-reader");
        fs::create_directories(work_ / "IN");
        source_ = root_ / "SRC";
        fs::create_directories(source_);
        write_file(source_ / "TESTPROG.EXE", "MZ a program");
        write_file(source_ / "README.PDR", Description().bytes());
    }

    // Skips the test unless every tool is installed.
    bool have(std::initializer_list<fs::path> tools) {
        for (const fs::path& tool : tools) {
            if (!fs::exists(tool)) {
                missing_ = tool.filename().string();
                return false;
            }
        }
        return true;
    }

    // Packs TESTPROG.EXE and README.PDR (last, so a cut end reaches it) with `tool`.
    std::string pack(const fs::path& tool, std::vector<std::string> arguments,
                     const std::string& name) {
        arguments.push_back(name);
        arguments.push_back("TESTPROG.EXE");
        arguments.push_back("README.PDR");
        const Ran ran = launch({tool, arguments, source_});
        EXPECT_EQ(ran.exit_status, 0) << tool << ": " << ran.out;
        const std::string bytes = read_file(source_ / name);
        fs::remove(source_ / name);
        return bytes;
    }

    // The archive `name`, with its cut and its damaged copy ("TR-" and "CO-" before its name).
    void put_with_damaged_copies(const std::string& name, const std::string& bytes) {
        write_file(work_ / "IN" / name, bytes);
        write_file(work_ / "IN" / ("TR-" + name), bytes.substr(0, bytes.size() * 3 / 5));
        std::string damaged = bytes;
        for (std::size_t at = damaged.size() * 3 / 5; at < damaged.size() * 3 / 5 + 16; ++at) {
            damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        }
        write_file(work_ / "IN" / ("CO-" + name), damaged);
    }

    // An ARJ of folders: the description in P, the program of its list in Q, so that the list
    // finds it missing from the description's own folder.
    void put_arj_of_folders() {
        fs::create_directories(source_ / "P");
        fs::create_directories(source_ / "Q");
        fs::copy_file(source_ / "README.PDR", source_ / "P/README.PDR");
        fs::copy_file(source_ / "TESTPROG.EXE", source_ / "Q/TESTPROG.EXE");
        const Ran ran = launch({kArj, {"a", "-r", "FOLDERS.ARJ", "P/*", "Q/*"}, source_});
        EXPECT_EQ(ran.exit_status, 0) << ran.out;
        fs::rename(source_ / "FOLDERS.ARJ", work_ / "IN/FOLDERS.ARJ");
    }

    void put_the_era() {
        put_with_damaged_copies("GOOD.ARJ", pack(kArj, {"a"}, "GOOD.ARJ"));
        put_with_damaged_copies("GOOD.ARC", pack(kArc, {"a"}, "GOOD.ARC"));
        put_with_damaged_copies("GOOD.LZH", pack(kLha, {"a"}, "GOOD.LZH"));
        put_with_damaged_copies("SHRUNK.ZIP",
                                shrunk_zip({{"TESTPROG.EXE", read_file(source_ / "TESTPROG.EXE")},
                                            {"README.PDR", Description().bytes()}}));
    }

    Ran lint(std::vector<std::string> arguments) {
        return launch_keeping_err({linter_, std::move(arguments), work_});
    }

    std::vector<std::string> rows() const { return sorted_report_rows(work_ / "R.CSV"); }

    // The rows of the archive IN/`name`.
    static std::vector<std::string> rows_of(const std::vector<std::string>& all,
                                            const std::string& name) {
        std::vector<std::string> found;
        for (const std::string& row : all) {
            if (row.ends_with(",IN/" + name)) {
                found.push_back(row);
            }
        }
        return found;
    }

    // A program named `name` in a folder of its own, which the PATH of a test can name.
    fs::path fake_tool(const std::string& name, const std::string& script) {
        const fs::path folder = root_ / "fake";
        fs::create_directories(folder);
        write_file(folder / name, "#!/bin/sh\n" + script + "\n");
        fs::permissions(folder / name, fs::perms::owner_all | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
        return folder;
    }

    fs::path linter_;
    fs::path source_;
    std::string missing_;
};

TEST_F(ArchivesOfTheEra, EachArchiveOfTheEraIsReadAndEachDamagedOneCostsItsRows) {
    if (!have({kArj, kArc, kLha, kSevenZip, kNomarch})) {
        GTEST_SKIP() << missing_ << " is not installed (scripts/install-deps all)";
    }
    put_the_era();
    put_arj_of_folders();
    // Only its owner may read it: run as root, the extractor (nobody) gets an unnamed copy.
    fs::permissions(work_ / "IN/GOOD.ARJ", fs::perms::owner_read | fs::perms::owner_write);
    const Ran ran = lint({"-r", "IN", "--report=R.CSV", "--summary-only"});
    EXPECT_EQ(ran.exit_status, 1) << err_;
    const std::vector<std::string> found = rows();
    EXPECT_EQ(rows_of(found, "FOLDERS.ARJ"),
              std::vector<std::string>{"IN/FOLDERS.ARJ!P/README.PDR,pass,,0,1,,,,IN/FOLDERS.ARJ"});
    for (const std::string name : {"GOOD.ARJ", "GOOD.ARC", "GOOD.LZH", "SHRUNK.ZIP"}) {
        EXPECT_EQ(rows_of(found, name),
                  std::vector<std::string>{"IN/" + name + "!README.PDR,pass,,0,0,,,,IN/" + name});
        // A cut archive has lost its description's end; a damaged one may still hold a
        // readable text (nomarch checks no CRC when it prints), but never a passing one.
        const std::vector<std::string> cut = rows_of(found, "TR-" + name);
        ASSERT_FALSE(cut.empty()) << name;
        for (const std::string& row : cut) {
            EXPECT_NE(row.find(",unreadable,"), std::string::npos) << row;
        }
        const std::vector<std::string> damaged = rows_of(found, "CO-" + name);
        ASSERT_FALSE(damaged.empty()) << name;
        for (const std::string& row : damaged) {
            EXPECT_EQ(row.find(",pass,"), std::string::npos) << row;
        }
    }
    // One row each; the cut LZH's says besides what libarchive says of the archive itself.
    EXPECT_EQ(found.size(), 13U) << ::testing::PrintToString(found);
    EXPECT_EQ(rows_of(found, "TR-GOOD.LZH"),
              std::vector<std::string>{
                  "IN/TR-GOOD.LZH!README.PDR,unreadable,,0,0,,,\"Truncated LHa file body; "
                  "Truncated input file (needed 252 bytes, only 0 available)\",IN/TR-GOOD.LZH"});
}

TEST_F(ArchivesOfTheEra, WithoutTheExtractorsTheRowsSayWhichToInstall) {
    if (!have({kArj, kArc, kLha})) {
        GTEST_SKIP() << missing_ << " is not installed (scripts/install-deps all)";
    }
    put_the_era();
    const PathFor nothing("");
    const Ran ran = lint({"-r", "IN", "--report=R.CSV", "--summary-only"});
    EXPECT_EQ(ran.exit_status, 1) << err_;
    const std::vector<std::string> found = rows();
    const std::string arj = ",unreadable,,0,0,,,an ARJ archive; install 7zip to read it,";
    const std::string arc = ",unreadable,,0,0,,,an ARC archive; install nomarch to read it,";
    const std::string zip =
        ",unreadable,,0,0,,,Unsupported ZIP compression method (1: "
        "shrinking); install 7zip to read it,";
    EXPECT_EQ(rows_of(found, "GOOD.ARJ"),
              std::vector<std::string>{"IN/GOOD.ARJ" + arj + "IN/GOOD.ARJ"});
    EXPECT_EQ(rows_of(found, "TR-GOOD.ARJ"),
              std::vector<std::string>{"IN/TR-GOOD.ARJ" + arj + "IN/TR-GOOD.ARJ"});
    EXPECT_EQ(rows_of(found, "GOOD.ARC"),
              std::vector<std::string>{"IN/GOOD.ARC" + arc + "IN/GOOD.ARC"});
    EXPECT_EQ(rows_of(found, "CO-GOOD.ARC"),
              std::vector<std::string>{"IN/CO-GOOD.ARC" + arc + "IN/CO-GOOD.ARC"});
    EXPECT_EQ(rows_of(found, "SHRUNK.ZIP"),
              std::vector<std::string>{"IN/SHRUNK.ZIP!README.PDR" + zip + "IN/SHRUNK.ZIP"});
    EXPECT_EQ(rows_of(found, "GOOD.LZH"),
              std::vector<std::string>{"IN/GOOD.LZH!README.PDR,pass,,0,0,,,,IN/GOOD.LZH"});
}

TEST_F(ArchivesOfTheEra, AnExtractorThatFailsHangsCrashesOrFloodsCostsItsArchiveOneRow) {
    if (!have({kArj})) {
        GTEST_SKIP() << missing_ << " is not installed (scripts/install-deps all)";
    }
    const std::string arj = pack(kArj, {"a"}, "GOOD.ARJ");
    write_file(work_ / "IN/GOOD.ARJ", arj);
    fs::create_directories(work_ / "IN/A");
    write_file(work_ / "IN/A/README.PDR", Description().bytes());
    write_file(work_ / "IN/A/TESTPROG.EXE", "");
    struct Case {
        std::string script;
        std::vector<std::string> rows;  // the archive's
    };
    const auto archive_row = [](const std::string& reason) {
        return std::vector<std::string>{"IN/GOOD.ARJ,unreadable,,0,0,,," + reason + ",IN/GOOD.ARJ"};
    };
    const std::string twice =
        "IN/GOOD.ARJ!README.PDR,unreadable,,0,0,,,the archive holds more than one entry of this "
        "name; its extractor cannot tell them apart,IN/GOOD.ARJ";
    const std::vector<Case> cases = {
        {"echo 'ERROR: no such luck' >&2; exit 2", archive_row("7zz: no such luck")},
        {"exec sleep 30", archive_row("7zz took more than 1 s")},
        {"kill -SEGV $$", archive_row("7zz crashed (SIGSEGV)")},
        {"exec yes 'Path = A FILE OF MANY NAMES'",
         archive_row("7zz listed more than 64 MiB of names")},
        {"printf -- '----------\\nPath = README.PDR\\n\\nPath = README.PDR\\n'", {twice, twice}},
    };
    for (const Case& each : cases) {
        const PathFor fake(fake_tool("7zz", each.script).string());
        const Ran ran =
            lint({"-r", "IN", "--report=R.CSV", "--summary-only", "--archive-timeout", "1"});
        EXPECT_EQ(ran.exit_status, 1) << err_;
        std::vector<std::string> expected = each.rows;
        expected.insert(expected.begin(), "IN/A/README.PDR,pass,,0,0,,,,IN/A");
        EXPECT_EQ(rows(), expected) << each.script;
    }
}

// The generator's streams, long enough to fill the code table and varied enough to widen the
// codes to 13 bits, read back by 7-Zip byte for byte.
TEST_F(ArchivesOfTheEra, SevenZipReadsBackWhatTheShrinkGeneratorWrites) {
    if (!have({kSevenZip})) {
        GTEST_SKIP() << missing_ << " is not installed (scripts/install-deps all)";
    }
    std::mt19937 random(23);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::size_t size : {0UL, 1UL, 2UL, 300UL, 5000UL, 200000UL}) {
        std::string bytes;
        for (std::size_t n = 0; n < size; ++n) {
            // Few distinct bytes make long repeats; some runs make the KwKwK case.
            bytes.push_back(static_cast<char>(n % 97 < 10 ? 'a' : random() % 16 + 'A'));
        }
        entries.emplace_back("E" + std::to_string(size), bytes);
    }
    write_file(work_ / "S.ZIP", shrunk_zip(entries));
    for (const auto& [name, bytes] : entries) {
        const Ran ran = launch({kSevenZip, {"x", "-so", "-spd", "--", "S.ZIP", name}, work_});
        EXPECT_EQ(ran.exit_status, 0) << name;
        EXPECT_EQ(ran.out, bytes) << name;
    }
}

}  // namespace
}  // namespace pdrchk::testing
