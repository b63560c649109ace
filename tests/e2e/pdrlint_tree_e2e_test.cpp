// The real pdrlint walking a real tree with -r, on what a vendor's intake may hold: pipes and
// devices, links in a circle, folders nobody may list, names of any bytes, and archives that
// are cut short, encrypted, huge inside or full of entries with hostile names. Each gives its
// row and its reason, and the run always ends with its summary and its report.
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>

#include "e2e/scratch.h"
#include "support/archive_maker.h"
#include "support/description.h"

namespace pdrchk::testing {
namespace {

constexpr std::string_view kPasses = ": passes; pdrchk.exe will stamp it\n";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A description that fails on one error only, at line 3.
std::string failing() {
    return Description().set(2, {":VERSION:"}).bytes();
}

// Incompressible bytes, the same on every run.
std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245U + 12345U;
        c = static_cast<char>(state >> 24U);
    }
    return bytes;
}

class PdrlintTree : public Scratch {
  protected:
    void SetUp() override {
        Scratch::SetUp();
        linter_ = bin_ / "pdrlint";
        fs::copy_file(PDRLINT_BINARY, linter_);
        // Archives are read by the reader beside it.
        fs::copy_file(PDRLINT_READER_BINARY, bin_ / "pdrlint-reader");
        fs::create_directories(work_ / "IN");
    }

    // Runs pdrlint in the work folder, with standard error kept in `err_`.
    Ran lint(std::vector<std::string> arguments, std::optional<uid_t> as_user = {}) {
        return launch_keeping_err({linter_, std::move(arguments), work_, as_user});
    }

    // A submission folder under IN that passes: its description and the file it lists.
    void passing_folder(const std::string& name) {
        put(name + "/README.PDR", Description().bytes());
        put(name + "/TESTPROG.EXE", "");
    }

    void put(const std::string& path, const std::string& bytes) {
        const fs::path full = work_ / "IN" / path;
        fs::create_directories(full.parent_path());
        write_file(full, bytes);
    }

    std::string report() const { return read_file(work_ / "R.CSV"); }

    fs::path linter_;
};

// The output with the summary's seconds cut off, and whether the summary was there at all.
std::string timeless(const std::string& out) {
    const std::size_t semicolon = out.rfind("; ");
    if (semicolon == std::string::npos || !out.ends_with(" s\n")) {
        return out + "(no summary)";
    }
    return out.substr(0, semicolon) + "\n";
}

TEST_F(PdrlintTree, PipesAndDevicesAreSkippedAndNeverOpened) {
    passing_folder("A");
    // A pipe nobody writes to: opening it to read would wait for ever, and the run's time
    // limit would end it.
    ASSERT_EQ(::mkfifo((work_ / "IN/FIFO.ZIP").c_str(), 0666), 0);
    fs::create_directories(work_ / "IN/B");
    ASSERT_EQ(::mkfifo((work_ / "IN/B/README.PDR").c_str(), 0666), 0);
    fs::create_symlink("/dev/zero", work_ / "IN/ZERO");
    fs::create_symlink("../FIFO.ZIP", work_ / "IN/B/LINK.ZIP");
    // A device of its own where the system lets this user make one.
    [[maybe_unused]] const int made =
        ::mknod((work_ / "IN/NULL").c_str(), S_IFCHR | 0666, makedev(1, 3));
    const Ran ran = lint({"-r", "IN", "--report=R.CSV"});
    EXPECT_EQ(ran.signal, 0);
    EXPECT_EQ(ran.exit_status, 0) << err_;
    EXPECT_EQ(timeless(ran.out), "IN/A/README.PDR" + std::string(kPasses) +
                                     "1 description in 1 folder: 1 pass, 0 stamped, 0 fail\n");
    EXPECT_EQ(err_, "");
    EXPECT_EQ(report(), std::string(kCsvHeader) + "IN/A/README.PDR,pass,,0,0,,,,IN/A\r\n");
}

TEST_F(PdrlintTree, LinksInACircleAreOneRowEachWithFollow) {
    passing_folder("A");
    fs::create_directories(work_ / "IN/C");
    fs::create_directory_symlink("..", work_ / "IN/C/UP");
    fs::create_directory_symlink(".", work_ / "IN/C/SELF");
    fs::create_directory_symlink("../A", work_ / "IN/C/TWIN");  // no circle: walked
    fs::create_symlink("KNOT2", work_ / "IN/C/KNOT1");  // a circle of links, leading nowhere
    fs::create_symlink("KNOT1", work_ / "IN/C/KNOT2");
    const Ran followed = lint({"-r", "--follow", "IN", "--report=R.CSV"});
    EXPECT_EQ(followed.exit_status, 1);
    EXPECT_EQ(timeless(followed.out),
              "IN/A/README.PDR" + std::string(kPasses) + "IN/C/TWIN/README.PDR" +
                  std::string(kPasses) +
                  "2 descriptions in 6 folders: 2 pass, 0 stamped, 0 fail; 6 submissions: 2 with "
                  "descriptions, 4 unreadable\n");
    const std::string back = "a symbolic link back to a folder that holds it; not followed";
    const std::string knot = "a symbolic link in a circle of links; not followed";
    EXPECT_EQ(err_, "pdrlint: IN/C/KNOT1: " + knot + "\npdrlint: IN/C/KNOT2: " + knot +
                        "\npdrlint: IN/C/SELF: " + back + "\npdrlint: IN/C/UP: " + back + "\n");
    EXPECT_EQ(report(), std::string(kCsvHeader) + "IN/A/README.PDR,pass,,0,0,,,,IN/A\r\n" +
                            "IN/C/KNOT1,unreadable,,0,0,,," + knot + ",IN/C/KNOT1\r\n" +
                            "IN/C/KNOT2,unreadable,,0,0,,," + knot + ",IN/C/KNOT2\r\n" +
                            "IN/C/SELF,unreadable,,0,0,,," + back + ",IN/C/SELF\r\n" +
                            "IN/C/TWIN/README.PDR,pass,,0,0,,,,IN/C/TWIN\r\n" +
                            "IN/C/UP,unreadable,,0,0,,," + back + ",IN/C/UP\r\n");
    const Ran plain = lint({"-r", "IN"});
    EXPECT_EQ(plain.exit_status, 0);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(timeless(plain.out), "IN/A/README.PDR" + std::string(kPasses) +
                                       "1 description in 1 folder: 1 pass, 0 stamped, 0 fail\n");
}

TEST_F(PdrlintTree, FolderNobodyMayListIsARowAndTheWalkGoesOn) {
    const std::optional<uid_t> user = unprivileged_user();
    if (!user) {
        GTEST_SKIP() << "no unprivileged user to run as";
    }
    passing_folder("A");
    passing_folder("LOCKED/INNER");
    passing_folder("SHUT");
    passing_folder("Z");
    fs::permissions(work_ / "IN/LOCKED", fs::perms::none);
    fs::permissions(work_ / "IN/SHUT/README.PDR", fs::perms::none);
    const Ran ran = lint({"-r", "IN", "--report=R.CSV"}, user);
    EXPECT_EQ(ran.exit_status, 1);
    EXPECT_EQ(timeless(ran.out),
              "IN/A/README.PDR" + std::string(kPasses) + "IN/Z/README.PDR" + std::string(kPasses) +
                  "3 descriptions in 4 folders: 2 pass, 0 stamped, 0 fail, 1 unreadable; 4 "
                  "submissions: 3 with descriptions, 1 unreadable\n");
    EXPECT_EQ(err_,
              "pdrlint: IN/LOCKED/: Permission denied\n"
              "pdrlint: IN/SHUT/README.PDR: Permission denied\n");
    EXPECT_EQ(report(), std::string(kCsvHeader) +
                            "IN/A/README.PDR,pass,,0,0,,,,IN/A\r\n"
                            "IN/LOCKED/,unreadable,,0,0,,,Permission denied,IN/LOCKED/\r\n"
                            "IN/SHUT/README.PDR,unreadable,,0,0,,,Permission denied,IN/SHUT\r\n"
                            "IN/Z/README.PDR,pass,,0,0,,,,IN/Z\r\n");
}

TEST_F(PdrlintTree, NamesOfAnyBytesArePrintedEscapedAndReportedWhole) {
    const std::string control = "C\x1b[2J\r\n";  // clears a screen that shows it raw
    put(control + "/README.PDR", failing());
    put(control + "/TESTPROG.EXE", "");
    passing_folder("N\xff");  // not UTF-8
    put("Z\x1b.ZIP", make_archive(ArchiveKind::zip, {{"X.TXT", "x"}}));
    const Ran ran = lint({"-r", "IN", "--report=R.CSV"});
    EXPECT_EQ(ran.exit_status, 1);
    EXPECT_EQ(timeless(ran.out),
              "IN/C\\x1B[2J\\r\\n/README.PDR:3: error: the version is required [PDR302]\n"
              "IN/C\\x1B[2J\\r\\n/README.PDR: 1 error\n"
              "IN/N\\xFF/README.PDR" +
                  std::string(kPasses) +
                  "2 descriptions in 1 archive and 2 folders: 1 pass, 0 stamped, 1 fail; 3 "
                  "submissions: 2 with descriptions, 1 without\n");
    EXPECT_EQ(err_, "pdrlint: IN/Z\\x1B.ZIP: no README.PDR in this archive\n");
    // The report keeps the bytes, so a name can be matched with the folder; CSV quotes what
    // would break its lines.
    EXPECT_EQ(
        report(),
        std::string(kCsvHeader) +
            "\"IN/C\x1b[2J\r\n/README.PDR\",fail,,1,0,PDR302,3,,\"IN/C\x1b[2J\r\n\"\r\n"
            "IN/N\xff/README.PDR,pass,,0,0,,,,IN/N\xff\r\n"
            "IN/Z\x1b.ZIP,no-description,,0,0,,,no README.PDR in this archive,IN/Z\x1b.ZIP\r\n");
    lint({"-r", "IN", "--report=R.JSON", "-q"});
    const std::string json = read_file(work_ / "R.JSON");
    EXPECT_TRUE(json.starts_with(R"({"path":"IN/C\u001b[2J\r\n/README.PDR","verdict":"fail")"))
        << json;
    EXPECT_NE(json.find("{\"path\":\"IN/N\xEF\xBF\xBD/README.PDR\",\"verdict\":\"pass\""),
              std::string::npos)
        << json;
}

TEST_F(PdrlintTree, HostileEntryNamesAreOnlyShownNeverWritten) {
    const std::string names[] = {"/abs/README.PDR", "../../README.PDR", "CR\r\nLF/README.PDR",
                                 "ESC\x1b]0;owned\a/README.PDR", "N\xff/README.PDR"};
    std::vector<ArchiveEntry> entries;
    for (const std::string& name : names) {
        entries.emplace_back(name, failing());
        entries.emplace_back(name.substr(0, name.size() - 10) + "TESTPROG.EXE", "");
    }
    put("NAMES.ZIP", make_archive(ArchiveKind::zip, entries));
    const Ran ran = lint({"-r", "IN", "--report=R.CSV"});
    EXPECT_EQ(ran.exit_status, 1);
    const std::string shown[] = {"/abs/README.PDR", "../../README.PDR", "CR\\r\\nLF/README.PDR",
                                 "ESC\\x1B]0;owned\\x07/README.PDR", "N\\xFF/README.PDR"};
    std::string expected;
    std::string rows(kCsvHeader);
    for (std::size_t n = 0; n < std::size(shown); ++n) {
        const std::string path = "IN/NAMES.ZIP!" + shown[n];
        expected += path + ":3: error: the version is required [PDR302]\n" + path + ": 1 error\n";
        const std::string raw = "IN/NAMES.ZIP!" + names[n];
        const bool quoted = raw.find('\r') != std::string::npos;
        rows += (quoted ? "\"" + raw + "\"" : raw) + ",fail,,1,0,PDR302,3,,IN/NAMES.ZIP\r\n";
    }
    EXPECT_EQ(timeless(ran.out),
              expected + "5 descriptions in 1 archive: 0 pass, 0 stamped, 5 fail\n");
    EXPECT_EQ(err_, "");
    EXPECT_EQ(report(), rows);
    // Nothing came out of the archive: the folders hold what they held.
    EXPECT_FALSE(fs::exists(root_ / "README.PDR"));
    EXPECT_FALSE(fs::exists(work_ / "abs"));
    std::vector<fs::path> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
        left.push_back(entry.path().lexically_relative(root_));
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"bin", "bin/pdrchk.exe", "bin/pdrlint",
                                           "bin/pdrlint-reader", "stderr", "work", "work/IN",
                                           "work/IN/NAMES.ZIP", "work/R.CSV"}));
}

TEST_F(PdrlintTree, HundredThousandEntriesAreOneSubmission) {
    std::vector<ArchiveEntry> entries;
    for (int n = 0; n < 100000; ++n) {
        entries.emplace_back("DATA/F" + std::to_string(n), "");
    }
    entries.emplace_back("PROG/README.PDR", Description().bytes());
    entries.emplace_back("PROG/TESTPROG.EXE", "MZ");
    put("MANY.ZIP", make_archive(ArchiveKind::zip, entries));
    const Ran ran = lint({"-r", "IN", "--report=R.CSV"});
    EXPECT_EQ(ran.exit_status, 0) << err_;
    EXPECT_EQ(timeless(ran.out), "IN/MANY.ZIP!PROG/README.PDR" + std::string(kPasses) +
                                     "1 description in 1 archive: 1 pass, 0 stamped, 0 fail\n");
    EXPECT_EQ(err_, "");
    EXPECT_EQ(report(),
              std::string(kCsvHeader) + "IN/MANY.ZIP!PROG/README.PDR,pass,,0,0,,,,IN/MANY.ZIP\r\n");
}

TEST_F(PdrlintTree, EntryThatExpandsPastTheCapIsReadOnlyToIt) {
    // 96 MiB of Ctrl-Z after a passing description: a few hundred kilobytes in the archive.
    const std::vector<ArchiveEntry> entries{
        {"README.PDR", std::string(1024 * 1024, '\x1a'), 96, Description().bytes()},
        {"TESTPROG.EXE", "MZ"}};
    put("BOMB.TGZ", make_archive(ArchiveKind::tar_gz, entries));
    put("BOMB.ZIP", make_archive(ArchiveKind::zip, entries));
    passing_folder("Z");
    // Strays beside the submissions, each a row of its own unless excluded.
    const Ran ran = lint({"-r", "IN", "--report=R.CSV", "--exclude", "F*"});
    EXPECT_EQ(ran.signal, 0);
    EXPECT_EQ(ran.exit_status, 0) << err_;
    std::string expected;
    for (const char* archive : {"IN/BOMB.TGZ", "IN/BOMB.ZIP"}) {
        expected += archive + std::string("!README.PDR") + std::string(kPasses) + archive +
                    "!README.PDR: only the first 64 MiB were read; the rest is unchecked\n";
    }
    EXPECT_EQ(timeless(ran.out),
              expected + "IN/Z/README.PDR" + std::string(kPasses) +
                  "3 descriptions in 2 archives and 1 folder: 3 pass, 0 stamped, 0 fail\n");
    EXPECT_EQ(err_, "");
    EXPECT_EQ(report(),
              std::string(kCsvHeader) +
                  "IN/BOMB.TGZ!README.PDR,pass,,0,0,,,rest unchecked past 64 MiB,IN/BOMB.TGZ\r\n"
                  "IN/BOMB.ZIP!README.PDR,pass,,0,0,,,rest unchecked past 64 MiB,IN/BOMB.ZIP\r\n"
                  "IN/Z/README.PDR,pass,,0,0,,,,IN/Z\r\n");
    // Less than the cap itself: what is read is not kept. (AddressSanitizer keeps what is freed
    // for a while, so its builds take far more.)
    if (!kSanitized) {
        EXPECT_LT(ran.peak_rss_kib, 64 * 1024);
    }
}

TEST_F(PdrlintTree, DamagedArchivesAreRowsAndTheScanGoesOn) {
    passing_folder("A");
    std::string cut = make_archive(
        ArchiveKind::zip, {{"README.PDR", Description().bytes()}, {"TESTPROG.EXE", noise(100000)}});
    // Cut inside the last entry: the description is read, then the archive ends too soon.
    cut.resize(cut.size() / 2);
    put("B.ZIP", cut);
    put("C.ZIP", "PK\x03\x04" + noise(1000));
    put("D.ZIP", make_archive(ArchiveKind::encrypted_zip, {{"README.PDR", Description().bytes()}}));
    passing_folder("E");
    const Ran ran = lint({"-r", "IN", "--report=R.CSV", "-j", "2"});
    EXPECT_EQ(ran.signal, 0);
    EXPECT_EQ(ran.exit_status, 1);
    EXPECT_EQ(timeless(ran.out), "IN/A/README.PDR" + std::string(kPasses) + "IN/B.ZIP!README.PDR" +
                                     std::string(kPasses) + "IN/E/README.PDR" +
                                     std::string(kPasses) +
                                     "4 descriptions in 3 archives and 2 folders: 3 pass, 0 "
                                     "stamped, 0 fail, 1 unreadable; 5 submissions: 4 with "
                                     "descriptions, 1 unreadable\n");
    EXPECT_EQ(err_,
              "pdrlint: IN/B.ZIP: ZIP decompression failed (-5)\n"
              "pdrlint: IN/C.ZIP: Truncated ZIP file header\n"
              "pdrlint: IN/D.ZIP!README.PDR: the entry is encrypted\n");
    EXPECT_EQ(report(),
              std::string(kCsvHeader) +
                  "IN/A/README.PDR,pass,,0,0,,,,IN/A\r\n"
                  // Read whole before the archive broke: its verdict, and the fault as a warning.
                  "IN/B.ZIP!README.PDR,pass,,0,1,,,ZIP decompression failed (-5),IN/B.ZIP\r\n"
                  "IN/C.ZIP,unreadable,,0,0,,,Truncated ZIP file header,IN/C.ZIP\r\n"
                  "IN/D.ZIP!README.PDR,unreadable,,0,0,,,the entry is encrypted,IN/D.ZIP\r\n"
                  "IN/E/README.PDR,pass,,0,0,,,,IN/E\r\n");
}

// A zip's first entry, stored, whose header gives its size (as zip and Windows write it), cut
// after `kept` bytes of its data.
std::string stored_zip_cut(std::string_view name, std::string_view data, std::size_t kept) {
    const auto little = [](std::uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) {
            out += static_cast<char>((value >> (8 * i)) & 0xFFU);
        }
        return out;
    };
    const auto size = static_cast<std::uint32_t>(data.size());
    return "PK\x03\x04" + little(10, 2) + little(0, 2) + little(0, 2) + little(0, 4) +
           little(0, 4) + little(size, 4) + little(size, 4) +
           little(static_cast<std::uint32_t>(name.size()), 2) + little(0, 2) + std::string(name) +
           std::string(data.substr(0, kept));
}

// Cut inside the description itself: the entry the archive broke in is the archive's one row,
// whatever the archive's own fault says besides.
TEST_F(PdrlintTree, AnArchiveCutInsideItsDescriptionIsOneRow) {
    put("CUT.ZIP", stored_zip_cut("README.PDR", Description().bytes(), 100));
    const Ran ran = lint({"-r", "IN", "--report=R.CSV"});
    EXPECT_EQ(ran.exit_status, 1);
    EXPECT_EQ(report(), std::string(kCsvHeader) +
                            "IN/CUT.ZIP!README.PDR,unreadable,,0,0,,,\"Truncated ZIP file data; "
                            "Truncated input file (needed 1107 bytes, only 0 available)\","
                            "IN/CUT.ZIP\r\n");
    EXPECT_EQ(timeless(ran.out),
              "1 description in 1 archive: 0 pass, 0 stamped, 0 fail, 1 unreadable\n");
    EXPECT_EQ(err_,
              "pdrlint: IN/CUT.ZIP!README.PDR: Truncated ZIP file data\n"
              "pdrlint: IN/CUT.ZIP: Truncated input file (needed 1107 bytes, only 0 available)\n");
}

// An archive that holds nothing is an archive without a description, not a stray.
TEST_F(PdrlintTree, AnArchiveOfNoEntriesIsASubmissionWithoutADescription) {
    put("DAY/EMPTY.ZIP", make_archive(ArchiveKind::zip, {}));
    put("DAY/EMPTY.TGZ", make_archive(ArchiveKind::tar_gz, {}));
    const Ran ran = lint({"-r", "IN", "--report=R.CSV"});
    EXPECT_EQ(ran.exit_status, 1);
    EXPECT_EQ(report(), std::string(kCsvHeader) +
                            "IN/DAY/EMPTY.TGZ,no-description,,0,0,,,no README.PDR in this archive,"
                            "IN/DAY/EMPTY.TGZ\r\n"
                            "IN/DAY/EMPTY.ZIP,no-description,,0,0,,,no README.PDR in this archive,"
                            "IN/DAY/EMPTY.ZIP\r\n");
}

// What a real reader makes of strays named as archives, beside real archives in a date folder
// and a folder that holds a program but no description.
TEST_F(PdrlintTree, StraysAndFoldersWithoutDescriptionsAreRowsOfTheirOwn) {
    put("2026-12-01/GOOD.ZIP",
        make_archive(ArchiveKind::zip,
                     {{"README.PDR", Description().bytes()}, {"TESTPROG.EXE", "MZ"}}));
    put("2026-12-01/EMPTY.ZIP", "");
    put("2026-12-01/ERROR.ZIP", "<html><head><title>502 Bad Gateway</title></head></html>\n");
    put("2026-12-01/JUNK.ZIP", noise(3000));
    put("NODESC/PROG.EXE", "MZ");
    put("NODESC/DOCS/MANUAL.TXT", "");
    put("index.txt", "uploads of the day\n");
    fs::create_directories(work_ / "IN/EMPTY");
    const Ran ran = lint({"-r", "IN", "--report=R.CSV", "--exclude", "index.txt"});
    EXPECT_EQ(ran.exit_status, 1);
    EXPECT_EQ(
        report(),
        std::string(kCsvHeader) +
            "IN/2026-12-01/EMPTY.ZIP,not-an-archive,,0,0,,,empty,IN/2026-12-01/EMPTY.ZIP\r\n"
            "IN/2026-12-01/ERROR.ZIP,not-an-archive,,0,0,,,HTML text,IN/2026-12-01/ERROR.ZIP\r\n"
            "IN/2026-12-01/GOOD.ZIP!README.PDR,pass,,0,0,,,,IN/2026-12-01/GOOD.ZIP\r\n"
            "IN/2026-12-01/JUNK.ZIP,not-an-archive,,0,0,,,unknown data,IN/2026-12-01/JUNK.ZIP\r\n"
            "IN/EMPTY,no-description,,0,0,,,an empty folder,IN/EMPTY\r\n"
            "IN/NODESC,no-description,,0,0,,,no README.PDR in this folder,IN/NODESC\r\n");
    EXPECT_EQ(timeless(ran.out), "IN/2026-12-01/GOOD.ZIP!README.PDR" + std::string(kPasses) +
                                     "1 description in 1 archive, 2 folders and 3 other files: 1 "
                                     "pass, 0 stamped, 0 fail; 6 submissions: 1 with "
                                     "descriptions, 2 without, 3 not archives\n");
}

TEST_F(PdrlintTree, FolderOfManyFilesIsWalkedThrough) {
    for (int n = 0; n < 20000; ++n) {
        std::ofstream(work_ / "IN" / ("F" + std::to_string(n)));
    }
    passing_folder("Z");
    // Strays beside the submissions, each a row of its own unless excluded.
    const Ran ran = lint({"-r", "IN", "--report=R.CSV", "--exclude", "F*"});
    EXPECT_EQ(ran.exit_status, 0) << err_;
    EXPECT_EQ(timeless(ran.out), "IN/Z/README.PDR" + std::string(kPasses) +
                                     "1 description in 1 folder: 1 pass, 0 stamped, 0 fail\n");
    EXPECT_EQ(report(), std::string(kCsvHeader) + "IN/Z/README.PDR,pass,,0,0,,,,IN/Z\r\n");
}

// Another process's lock costs a short wait and one more try at the end, not ten seconds a
// file: at ten seconds each, the run's time limit would end it first.
TEST_F(PdrlintTree, LockedDescriptionsCostAShortWaitAndSaySo) {
    passing_folder("A");
    std::vector<int> held;
    for (const char* name : {"L1", "L2", "L3"}) {
        passing_folder(name);
        const int fd = ::open((work_ / "IN" / name / "README.PDR").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        held.push_back(fd);
    }
    const Ran ran = lint({"-r", "-j", "1", "IN", "--report=R.CSV"});
    for (const int fd : held) {
        ::close(fd);
    }
    EXPECT_EQ(ran.signal, 0);
    EXPECT_EQ(ran.exit_status, 1);
    const std::string locked = "locked by another process";
    EXPECT_EQ(err_, "pdrlint: IN/L1/README.PDR: " + locked + "\npdrlint: IN/L2/README.PDR: " +
                        locked + "\npdrlint: IN/L3/README.PDR: " + locked + "\n");
    EXPECT_EQ(report(), std::string(kCsvHeader) + "IN/A/README.PDR,pass,,0,0,,,,IN/A\r\n" +
                            "IN/L1/README.PDR,unreadable,,0,0,,," + locked + ",IN/L1\r\n" +
                            "IN/L2/README.PDR,unreadable,,0,0,,," + locked + ",IN/L2\r\n" +
                            "IN/L3/README.PDR,unreadable,,0,0,,," + locked + ",IN/L3\r\n");
}

// Under a limit of processes that leaves no thread to start, the scan runs on the program's own
// thread, says so once, and still renames its report into place.
TEST_F(PdrlintTree, NoThreadToStartLeavesTheScanToTheMainThread) {
    const std::optional<uid_t> user = unprivileged_user();
    if (!user) {
        GTEST_SKIP() << "no unprivileged user to run as";
    }
    if (kSanitized) {
        GTEST_SKIP() << "LeakSanitizer starts a thread of its own at the exit, and fails";
    }
    passing_folder("A");
    passing_folder("B");
    const Ran ran = launch_keeping_err(
        {"/bin/bash",
         {"-c", "ulimit -u 1 && exec \"$0\" -r -j 4 IN --report=R.CSV", linter_.string()},
         work_,
         user});
    EXPECT_EQ(ran.signal, 0);
    EXPECT_EQ(ran.exit_status, 0) << err_;
    EXPECT_EQ(err_,
              "pdrlint: no thread can be started (Resource temporarily unavailable); checking on "
              "this one alone\n");
    EXPECT_EQ(timeless(ran.out), "IN/A/README.PDR" + std::string(kPasses) + "IN/B/README.PDR" +
                                     std::string(kPasses) +
                                     "2 descriptions in 2 folders: 2 pass, 0 stamped, 0 fail\n");
    EXPECT_EQ(report(), std::string(kCsvHeader) + "IN/A/README.PDR,pass,,0,0,,,,IN/A\r\n" +
                            "IN/B/README.PDR,pass,,0,0,,,,IN/B\r\n");
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"IN", "R.CSV"})) << "a hidden copy was left";
}

// A folder that can be listed but not entered (0444), and one that can be entered but not
// listed (0111), each get a row with the system's reason.
TEST_F(PdrlintTree, FoldersThatCannotBeEnteredOrListedAreRows) {
    const std::optional<uid_t> user = unprivileged_user();
    if (!user) {
        GTEST_SKIP() << "no unprivileged user to run as";
    }
    passing_folder("A");
    passing_folder("RO/INNER");
    passing_folder("XO/INNER");
    fs::permissions(work_ / "IN/RO",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(work_ / "IN/XO",
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    const Ran ran = lint({"-r", "IN", "--report=R.CSV"}, user);
    EXPECT_EQ(ran.exit_status, 1);
    EXPECT_EQ(timeless(ran.out),
              "IN/A/README.PDR" + std::string(kPasses) +
                  "1 description in 3 folders: 1 pass, 0 stamped, 0 fail; 3 submissions: 1 "
                  "with descriptions, 2 unreadable\n");
    EXPECT_EQ(err_,
              "pdrlint: IN/RO/: Permission denied\n"
              "pdrlint: IN/XO/: Permission denied\n");
    EXPECT_EQ(report(), std::string(kCsvHeader) +
                            "IN/A/README.PDR,pass,,0,0,,,,IN/A\r\n"
                            "IN/RO/,unreadable,,0,0,,,Permission denied,IN/RO/\r\n"
                            "IN/XO/,unreadable,,0,0,,,Permission denied,IN/XO/\r\n");
}

// A vendor's README.PDR that links to a file outside the intake is not read: as root, the run
// would otherwise report facts of a file that the vendor may not read (its line lengths).
TEST_F(PdrlintTree, DescriptionLinkedOutOfTheTreeIsNotRead) {
    write_file(root_ / "SECRET", std::string(100, 'x') + "\r\n");
    fs::permissions(root_ / "SECRET", fs::perms::owner_read);
    fs::create_directories(work_ / "IN/A");
    fs::create_symlink(root_ / "SECRET", work_ / "IN/A/README.PDR");
    passing_folder("B");
    fs::create_symlink("../B/README.PDR", work_ / "IN/A2");  // within the tree: a candidate
    const Ran ran = lint({"-r", "IN", "--report=R.CSV"});
    EXPECT_EQ(ran.exit_status, 1);
    const std::string out = "a symbolic link out of the tree; not followed";
    EXPECT_EQ(err_, "pdrlint: IN/A/README.PDR: " + out + "\n");
    EXPECT_EQ(ran.out.find("PDR101"), std::string::npos) << ran.out;
    EXPECT_EQ(report(), std::string(kCsvHeader) + "IN/A/README.PDR,unreadable,,0,0,,," + out +
                            ",IN/A/README.PDR\r\nIN/B/README.PDR,pass,,0,0,,,,IN/B\r\n");
}

TEST_F(PdrlintTree, AnOverlongNameIsSaidToBeSo) {
    const std::string name(5000, 'n');
    const Ran ran = lint({name});
    EXPECT_EQ(ran.exit_status, 2);
    EXPECT_EQ(err_, "pdrlint: " + name + ": file name too long\n");
}

// Folders made one inside the other from `top`, each named `name`, to `depth` levels: through
// handles, since the whole path outgrows what the system takes.
int make_deep_folders(const fs::path& top, const std::string& name, int depth) {
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        ::mkdirat(fd, name.c_str(), 0777);
        const int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = inner;
    }
    return fd;
}

void write_at(int folder, const std::string& name, const std::string& bytes) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Removes what make_deep_folders made, with the files in its deepest folder, from the bottom.
void remove_deep_folders(int top, const std::string& name, int depth) {
    if (depth == 0) {
        for (const char* file : {"README.PDR", "TESTPROG.EXE"}) {
            ::unlinkat(top, file, 0);
        }
        return;
    }
    const int inner = ::openat(top, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (inner >= 0) {
        remove_deep_folders(inner, name, depth - 1);
        ::close(inner);
    }
    ::unlinkat(top, name.c_str(), AT_REMOVEDIR);
}

// A submission deeper than any path the system takes is walked to and checked all the same.
TEST_F(PdrlintTree, SubmissionDeeperThanAnyPathIsChecked) {
    const std::string name(200, 'd');
    constexpr int kDepth = 30;  // 6,000 bytes of path and more: past PATH_MAX
    static_assert(kDepth * 201 > PATH_MAX);
    const int bottom = make_deep_folders(work_ / "IN", name, kDepth);
    ASSERT_GE(bottom, 0);
    write_at(bottom, "README.PDR", Description().bytes());
    write_at(bottom, "TESTPROG.EXE", "");
    ::close(bottom);
    passing_folder("A");
    const Ran ran = lint({"-r", "IN", "--report=R.CSV"});
    std::string deep = "IN";
    for (int level = 0; level < kDepth; ++level) {
        deep += "/" + name;
    }
    deep += "/README.PDR";
    EXPECT_EQ(ran.exit_status, 0) << err_.substr(0, 300);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(report(), std::string(kCsvHeader) + "IN/A/README.PDR,pass,,0,0,,,,IN/A\r\n" + deep +
                            ",pass,,0,0,,,," + deep.substr(0, deep.rfind('/')) + "\r\n");
    const int top = ::open((work_ / "IN").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    remove_deep_folders(top, name, kDepth);
    ::close(top);
}

constexpr int kNoTerminal = -2;

// How a run in the background of a terminal with stty tostop ended: 0 when it ran to its end,
// 100 when it was stopped (it is then killed), kNoTerminal when no terminal can be made.
int background_run_on_terminal(const fs::path& linter, const fs::path& folder) {
    int terminal = -1;
    int device = -1;
    if (::openpty(&terminal, &device, nullptr, nullptr, nullptr) != 0) {
        return kNoTerminal;
    }
    const std::vector<const char*> command = {linter.c_str(), "-r", "IN", "-j", "1", nullptr};
    const pid_t leader = ::fork();
    if (leader == 0) {
        // The session leader holds the terminal in the foreground; the run gets a group of
        // its own, so it is in the background.
        ::setsid();
        ::ioctl(device, TIOCSCTTY, 0);
        termios modes{};
        ::tcgetattr(device, &modes);
        modes.c_lflag |= TOSTOP;
        ::tcsetattr(device, TCSANOW, &modes);
        const pid_t run = ::fork();
        if (run == 0) {
            ::setpgid(0, 0);
            exec_with_error_on_terminal(device, folder, command);
        }
        int status = 0;
        ::waitpid(run, &status, WUNTRACED);
        if (WIFSTOPPED(status)) {
            ::kill(run, SIGKILL);
            ::waitpid(run, &status, 0);
            ::_exit(100);
        }
        ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 101);
    }
    ::close(device);
    int status = 0;
    // Drain the terminal so that nothing the run writes can fill it.
    char buffer[4096];
    while (::read(terminal, buffer, sizeof buffer) > 0) {
    }
    ::waitpid(leader, &status, 0);
    ::close(terminal);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// With stty tostop, a background process that writes to its terminal is stopped: the progress
// line is drawn only in the foreground, so a scan put in the background runs to its end.
TEST_F(PdrlintTree, BackgroundScanOnATerminalIsNotStopped) {
    for (const char* name : {"A", "B", "C", "D"}) {
        passing_folder(name);
    }
    const int ended = background_run_on_terminal(linter_, work_);
    if (ended == kNoTerminal) {
        GTEST_SKIP() << "no pseudo-terminal to run on";
    }
    EXPECT_EQ(ended, 0) << "100: stopped by SIGTTOU";
}

}  // namespace
}  // namespace pdrchk::testing
