// Descriptions read out of archives made here with libarchive's writer: zip, tar.gz, nested,
// damaged, encrypted, many entries, and an entry that expands past the cap. The reader's walk
// runs in this process and pdrlint's side takes its frames as it would from pdrlint-reader.
#include "intake/archive_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pdrlint/program.h"
#include "platform/memory_file.h"
#include "support/archive_maker.h"
#include "support/description.h"
#include "support/fake_system.h"
#include "support/in_process_reader.h"
#include "support/session.h"

namespace pdrchk::lint {
namespace {

using testing::make_archive;
using Kind = testing::ArchiveKind;

// The bytes go in under the one name IN.ZIP whatever their format, so shown paths start with
// "IN.ZIP!" even for a tar.gz. The budget stays at its default; tests that need another budget or
// their own file object call scan_in_process themselves.
ArchiveScan scan(const std::string& bytes) {
    MemoryFile file(bytes);
    return testing::scan_in_process(file, "IN.ZIP");
}

TEST(ArchiveScan, FindsTheDescriptionAndItsNeighbours) {
    const ArchiveScan found =
        scan(make_archive(Kind::zip, {{"PROG/readme.pdr", testing::Description().bytes()},
                                      {"PROG/TESTPROG.EXE", "MZ"},
                                      {"OTHER/X.DAT", "x"}}));
    ASSERT_TRUE(found.is_archive);
    EXPECT_EQ(found.fault, "");
    // ASSERT leaves the test when the count is wrong, since indexing an empty vector below would
    // be undefined behaviour.
    ASSERT_EQ(found.descriptions.size(), 1U);
    EXPECT_EQ(found.descriptions[0].shown, "IN.ZIP!PROG/readme.pdr");
    EXPECT_EQ(found.descriptions[0].text.held.substr(0, 10),
              testing::Description().bytes().substr(0, 10));
    // Neighbours are bare names from the description's own folder, the description itself
    // included, so OTHER/X.DAT is left out. They come in byte order, where "T" (0x54) precedes "r"
    // (0x72).
    EXPECT_EQ(found.descriptions[0].neighbours,
              (std::vector<std::string>{"TESTPROG.EXE", "readme.pdr"}));
}

// An entry without a name beside a description at the archive's root: the description is
// checked, and the reader keeps to its protocol, which has no empty name. (libarchive's zip
// writer makes no readable zip of such an entry; a tar holds one.)
TEST(ArchiveScan, EntryWithoutANameIsPassedOver) {
    for (const Kind kind : {Kind::tar_gz}) {
        const ArchiveScan found = scan(make_archive(
            kind, {{"README.PDR", testing::Description().bytes()}, {"", "x"}, {"A.EXE", "MZ"}}));
        EXPECT_EQ(found.fault, "");
        ASSERT_EQ(found.descriptions.size(), 1U);
        // The nameless entry adds no empty string here, and A.EXE, which comes after it in the
        // tar, shows that the walk went on past it.
        EXPECT_EQ(found.descriptions[0].neighbours,
                  (std::vector<std::string>{"A.EXE", "README.PDR"}));
    }
}

TEST(ArchiveScan, NeighboursComeFromTheEntrysOwnFolderWhateverItsName) {
    // "!" also parts the archive from the entry in the shown path.
    const ArchiveScan found =
        scan(make_archive(Kind::zip, {{"PROG!1/README.PDR", testing::Description().bytes()},
                                      {"PROG!1/TESTPROG.EXE", "MZ"},
                                      {"1/OTHER.DAT", "x"}}));
    ASSERT_EQ(found.descriptions.size(), 1U);
    EXPECT_EQ(found.descriptions[0].shown, "IN.ZIP!PROG!1/README.PDR");
    // Cutting the shown path at its last "!" would leave "1/README.PDR" and so folder 1, whose
    // OTHER.DAT would turn up here. The folder has to come from the entry's own name,
    // PROG!1/README.PDR.
    EXPECT_EQ(found.descriptions[0].neighbours,
              (std::vector<std::string>{"README.PDR", "TESTPROG.EXE"}));
}

TEST(ArchiveScan, EachDescriptionHasTheFilesOfItsOwnFolder) {
    const std::string text = testing::Description().bytes();
    // X.EXE follows the first description of A, so the neighbours cannot be settled at the moment
    // a description is met. A/SUB/Y.DAT lies a level below A, and AB/Z.DAT merely starts with the
    // same letter; neither belongs to A.
    const ArchiveScan found = scan(make_archive(Kind::zip, {{"A/SUB/Y.DAT", ""},
                                                            {"A/readme.pdr", text},
                                                            {"README.PDR", text},
                                                            {"AB/Z.DAT", ""},
                                                            {"A/X.EXE", ""},
                                                            {"A/README.PDR", text},
                                                            {"TOP.TXT", ""}}));
    ASSERT_EQ(found.descriptions.size(), 3U);
    // A holds two descriptions whose names differ in case only. They stay two, and each has the
    // other among its neighbours as well as itself.
    const std::vector<std::string> in_a{"README.PDR", "X.EXE", "readme.pdr"};
    EXPECT_EQ(found.descriptions[0].shown, "IN.ZIP!A/readme.pdr");
    EXPECT_EQ(found.descriptions[0].neighbours, in_a);
    // Descriptions keep the archive's order, so the one at the root is second. Its neighbours are
    // the two files at the root; the folders A and AB are not named among them.
    EXPECT_EQ(found.descriptions[1].neighbours,
              (std::vector<std::string>{"README.PDR", "TOP.TXT"}));
    EXPECT_EQ(found.descriptions[2].neighbours, in_a);
}

TEST(ArchiveScan, NamesMarkedAsUtf8AreFoundWhateverTheLocale) {
    // The bytes C3 A9 are "é" in UTF-8, and the "/" after them ends the escape because it is no
    // hex digit. The name must come out with those same two bytes, not converted to the character
    // set of the locale.
    const ArchiveScan found = scan(make_archive(
        Kind::zip_utf8, {{"Programm\xC3\xA9/README.PDR", testing::Description().bytes()},
                         {"Programm\xC3\xA9/TESTPROG.EXE", "MZ"}}));
    EXPECT_EQ(found.fault, "");
    ASSERT_EQ(found.descriptions.size(), 1U);
    EXPECT_EQ(found.descriptions[0].shown, "IN.ZIP!Programm\xC3\xA9/README.PDR");
    EXPECT_EQ(found.descriptions[0].neighbours,
              (std::vector<std::string>{"README.PDR", "TESTPROG.EXE"}));
}

TEST(ArchiveScan, ReadsCompressedTarsAndEveryDescription) {
    // The tar.gz is scanned as IN.ZIP, so its format has to be told from the bytes and not from
    // the name.
    const ArchiveScan found =
        scan(make_archive(Kind::tar_gz, {{"A/README.PDR", testing::Description().bytes()},
                                         {"B/README.PDR", "short\r\n"}}));
    ASSERT_EQ(found.descriptions.size(), 2U);
    EXPECT_EQ(found.descriptions[1].shown, "IN.ZIP!B/README.PDR");
    // Seven bytes are far too few for a description, yet the scan hands them over unchanged, line
    // end included.
    EXPECT_EQ(found.descriptions[1].text.held, "short\r\n");
}

TEST(ArchiveScan, TextIsNoArchive) {
    EXPECT_FALSE(scan(testing::Description().bytes()).is_archive);
    EXPECT_FALSE(scan("").is_archive);
}

TEST(ArchiveScan, DamagedArchiveSaysWhy) {
    std::string bytes = make_archive(Kind::tar_gz, {{"README.PDR", std::string(100000, 'x')}});
    // Half of a gzip stream still begins with its signature, so it is known for an archive
    // although its end is gone.
    bytes.resize(bytes.size() / 2);
    const ArchiveScan found = scan(bytes);
    EXPECT_TRUE(found.is_archive);
    // Where the damage shows depends on how far the reader gets: it is the archive's fault if the
    // entry is never reached, and may be the description's once it is. Either will do, but one of
    // them must be set.
    EXPECT_TRUE(!found.fault.empty() ||
                (found.descriptions.size() == 1 && !found.descriptions[0].fault.empty()));
}

TEST(ArchiveScan, EncryptedDescriptionIsNotRead) {
    const ArchiveScan found =
        scan(make_archive(Kind::encrypted_zip, {{"README.PDR", testing::Description().bytes()}}));
    ASSERT_EQ(found.descriptions.size(), 1U);
    // The entry is still listed, with a fault that says why its text is missing, so it does not
    // vanish from the results.
    EXPECT_EQ(found.descriptions[0].fault, "the entry is encrypted");
}

TEST(ArchiveScan, LooksOneLevelIntoAnInnerArchive) {
    const std::string inner =
        make_archive(Kind::zip, {{"README.PDR", testing::Description().bytes()}});
    const ArchiveScan found = scan(make_archive(Kind::zip, {{"DISK1.ZIP", inner}}));
    ASSERT_EQ(found.descriptions.size(), 1U);
    // Each archive on the way down adds its name and a "!" to the shown path.
    EXPECT_EQ(found.descriptions[0].shown, "IN.ZIP!DISK1.ZIP!README.PDR");
    const std::string twice =
        make_archive(Kind::zip, {{"OUTER.ZIP", make_archive(Kind::zip, {{"DISK1.ZIP", inner}})}});
    // Here the description sits in DISK1.ZIP within OUTER.ZIP within the submission, one level
    // deeper than the scan looks, so none is listed.
    EXPECT_TRUE(scan(twice).descriptions.empty());
}

TEST(ArchiveScan, TenThousandEntries) {
    std::vector<testing::ArchiveEntry> entries;
    for (int n = 0; n < 10000; ++n) {
        entries.push_back({"F" + std::to_string(n), ""});
    }
    // The description comes last, so its neighbours are gathered from entries passed long before
    // it. The 10,000 empty files and the description itself make the 10,001 expected below.
    entries.push_back({"README.PDR", testing::Description().bytes()});
    const ArchiveScan found = scan(make_archive(Kind::zip, entries));
    ASSERT_EQ(found.descriptions.size(), 1U);
    EXPECT_EQ(found.descriptions[0].neighbours.size(), 10001U);
}

TEST(ArchiveScan, EntryPastTheCapIsReadOnlyToIt) {
    const std::string ctrl_z(1024 * 1024, '\x1a');
    // The clock starts before the archive is made, so the 20 seconds below cover packing as well
    // as scanning.
    const auto started = std::chrono::steady_clock::now();
    // The third field repeats the second, and the fourth goes in front of the repeats: the entry
    // opens with a real description and goes on with 100 times 1 MiB of Ctrl-Z, which packs into
    // very little.
    const ArchiveScan found = scan(
        make_archive(Kind::zip, {{"README.PDR", ctrl_z, 100, testing::Description().bytes()}}));
    ASSERT_EQ(found.descriptions.size(), 1U);
    EXPECT_TRUE(found.descriptions[0].capped);
    // Of the roughly 100 MiB that the entry expands to, less than 100,000 bytes may be held in
    // memory.
    EXPECT_LT(found.descriptions[0].text.held.size(), 100000U);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

// A file that counts the bytes read from it.
class CountingFile final : public HeldFile {
  public:
    explicit CountingFile(std::string_view bytes) : file_(bytes) {}
    bool lock(LockKind kind, std::chrono::milliseconds wait) override {
        return file_.lock(kind, wait);
    }
    std::optional<FileFacts> facts() override { return file_.facts(); }
    std::optional<std::size_t> read(std::span<char> buffer) override {
        const std::optional<std::size_t> got = file_.read(buffer);
        // A failed read has no value and adds nothing to the count.
        read_ += got.value_or(0);
        return got;
    }
    std::optional<std::uint64_t> size() override { return file_.size(); }
    IoStatus read_at(std::uint64_t offset, std::span<char> buffer) override {
        // The call reports a status and no length, so the size asked for is added, even when the
        // read fails. That can overstate the total but not understate it, which keeps an upper
        // limit on it honest.
        read_ += buffer.size();
        return file_.read_at(offset, buffer);
    }
    IoStatus write_at(std::uint64_t offset, std::span<const char> bytes) override {
        return file_.write_at(offset, bytes);
    }
    IoStatus truncate(std::uint64_t length) override { return file_.truncate(length); }
    IoStatus sync() override { return file_.sync(); }

    std::uint64_t bytes_read() const { return read_; }

  private:
    MemoryFile file_;
    // The sum of both ways of reading; a stretch that is read twice counts twice.
    std::uint64_t read_ = 0;
};

TEST(ArchiveScan, RestOfAZipEntryPastTheCapIsNotRead) {
    // What follows the cap does not compress: reading it would mean reading most of the file.
    const std::string noise = [] {
        std::string bytes(1024 * 1024, '\0');
        // The fixed seed makes the same bytes on every run. The unsigned state wraps at 2^32, and
        // its top byte is taken because the low bits of such a generator repeat after short
        // periods. The first step gives 1103527590, whose top byte is 65, so the noise starts with
        // "A".
        std::uint32_t state = 1;
        for (char& c : bytes) {
            state = state * 1103515245U + 12345U;
            c = static_cast<char>(state >> 24U);
        }
        return bytes;
    }();
    // The description and kMaxEntryBytes of Ctrl-Z come first, so the cap is reached while still
    // in the part that compresses. The 30 MiB of noise lie wholly behind it, with TESTPROG.EXE
    // after them.
    const std::string zip = make_archive(
        Kind::zip, {{"README.PDR", noise, 30,
                     testing::Description().bytes() + std::string(kMaxEntryBytes, '\x1a')},
                    {"TESTPROG.EXE", "MZ"}});
    CountingFile file(zip);
    const ArchiveScan found = testing::scan_in_process(file, "IN.ZIP");
    ASSERT_EQ(found.descriptions.size(), 1U);
    EXPECT_TRUE(found.descriptions[0].capped);
    // TESTPROG.EXE must be found although the entry before it was left unfinished, so the reader
    // has to get past the noise without reading it.
    EXPECT_EQ(found.descriptions[0].neighbours,
              (std::vector<std::string>{"README.PDR", "TESTPROG.EXE"}));
    // Deflate looks back 32 KiB at most, so repeats 1 MiB apart do not shrink and the zip stays
    // near 30 MiB. A quarter of that leaves ample room for the zip's directory and the capped
    // entry, but not for the noise.
    EXPECT_LT(file.bytes_read(), zip.size() / 4);
}

TEST(ArchiveScan, PassingOverEntriesDecompressesOnlyToTheBudget) {
    constexpr std::uint64_t kMost = 1024 * 1024;
    // DATA.BIN is 32 times 64 KiB, or 2 MiB, twice the budget, and it stands between the two
    // descriptions. A walk that has to decompress it cannot reach B.
    const std::vector<testing::ArchiveEntry> entries{
        {"A/README.PDR", testing::Description().bytes()},
        {"A/DATA.BIN", std::string(64 * 1024, '\0'), 32},
        {"B/README.PDR", testing::Description().bytes()}};
    // A compressed tar is decompressed to pass over an entry: the budget stops it.
    const std::string tar_bytes = make_archive(Kind::tar_gz, entries);
    MemoryFile tar(tar_bytes);
    const ArchiveScan stopped = testing::scan_in_process(tar, "IN.TGZ", kMost);
    EXPECT_TRUE(stopped.is_archive);
    EXPECT_EQ(stopped.fault, "expands past 1 MiB; the rest of the archive is unchecked");
    // What was read before the budget ran out is kept; only the description behind DATA.BIN is
    // lost.
    ASSERT_EQ(stopped.descriptions.size(), 1U);
    EXPECT_EQ(stopped.descriptions[0].shown, "IN.TGZ!A/README.PDR");
    // A zip's entries are passed over unread.
    const std::string zip_bytes = make_archive(Kind::zip, entries);
    MemoryFile zip(zip_bytes);
    const ArchiveScan whole = testing::scan_in_process(zip, "IN.ZIP", kMost);
    // The same entries under the same budget bring no fault, since the 2 MiB of DATA.BIN are not
    // charged when they are skipped unread.
    EXPECT_EQ(whole.fault, "");
    EXPECT_EQ(whole.descriptions.size(), 2U);
}

// One budget for the whole submission: what inner archives decompress is charged to it, and
// so is every description read.
TEST(ArchiveScan, InnerArchivesAreChargedToTheOuterBudget) {
    constexpr std::uint64_t kMost = 1024 * 1024;
    std::vector<testing::ArchiveEntry> inner_entries;
    std::vector<testing::ArchiveEntry> outer_entries;
    // Each part expands to 16 times 64 KiB, or 1 MiB, so the six come to 6 MiB against a single
    // budget of 1 MiB. The packed parts are tiny, so it is their contents and not the outer zip
    // that use the budget up.
    for (int n = 0; n < 6; ++n) {
        outer_entries.push_back(
            {"PART" + std::to_string(n) + ".TGZ",
             make_archive(Kind::tar_gz, {{"DATA.BIN", std::string(64 * 1024, '\0'), 16}})});
    }
    const std::string zip = make_archive(Kind::zip, outer_entries);
    MemoryFile file(zip);
    const ArchiveScan found = testing::scan_in_process(file, "IN.ZIP", kMost);
    EXPECT_TRUE(found.is_archive);
    // The fault lands on the outer scan, which is the one the caller sees, although the bytes were
    // spent inside a part.
    EXPECT_EQ(found.fault, "expands past 1 MiB; the rest of the archive is unchecked");
    EXPECT_TRUE(found.descriptions.empty());
}

TEST(ArchiveScan, DescriptionsAreChargedToTheBudget) {
    constexpr std::uint64_t kMost = 1024 * 1024;
    const std::string ctrl_z(64 * 1024, '\x1a');
    // Each entry holds 12 times 64 KiB, or 768 KiB, besides its text. The first fits in the 1024
    // KiB of the budget and leaves less than 256 KiB, so the second runs out of it partway.
    const std::string tar =
        make_archive(Kind::tar_gz, {{"A/README.PDR", ctrl_z, 12, testing::Description().bytes()},
                                    {"B/README.PDR", ctrl_z, 12, testing::Description().bytes()}});
    MemoryFile file(tar);
    const ArchiveScan found = testing::scan_in_process(file, "IN.TGZ", kMost);
    EXPECT_EQ(found.fault, "expands past 1 MiB; the rest of the archive is unchecked");
    // The description during which the budget ran out is still listed and carries the archive's
    // fault as its own, while the first keeps an empty one.
    ASSERT_EQ(found.descriptions.size(), 2U);
    EXPECT_EQ(found.descriptions[0].fault, "");
    EXPECT_EQ(found.descriptions[1].fault,
              "expands past 1 MiB; the rest of the archive is unchecked");
}

TEST(ArchiveRun, EachArchiveIsASubmissionWithItsOwnRow) {
    testing::FakeSystem system;
    system.helpers = [](const std::vector<std::string>&) {
        return std::make_unique<testing::InProcessReader>();
    };
    system.directories.insert("IN");
    // GOOD.BIN is taken for an archive by its content, in spite of its extension.
    system.files["IN\\GOOD.BIN"] = make_archive(
        Kind::zip, {{"TESTPROG.EXE", "MZ"}, {"README.PDR", testing::Description().bytes()}});
    system.files["IN\\EMPTY.ZIP"] = make_archive(Kind::zip, {{"X.TXT", "x"}});
    system.files["IN\\NOTES.TXT"] = "not an archive";
    system.args = {"-r", "IN", "--report=R.CSV"};
    // The status is 1 although the only description passes, with an archive that has none and a
    // stray text file beside it.
    EXPECT_EQ(run_pdrlint(system), 1);
    // The submissions split into 1 with descriptions, 1 without and 1 that is no archive, which
    // makes the 3. The same 3 are counted before the colon as 2 archives and 1 other file.
    EXPECT_EQ(system.out,
              "IN\\GOOD.BIN!README.PDR: passes; pdrchk.exe will stamp it\n"
              "1 description in 2 archives and 1 other file: 1 pass, 0 stamped, 0 fail; 3 "
              "submissions: 1 with descriptions, 1 without, 1 not an archive; 0.0 s\n");
    EXPECT_EQ(system.err,
              "pdrlint: IN\\EMPTY.ZIP: no README.PDR in this archive\n"
              "pdrlint: IN\\NOTES.TXT: not an archive (text)\n");
    // The search for the first newline skips the header. Rows come in path order, and the last
    // column names the submission, which ties the row for GOOD.BIN!README.PDR back to GOOD.BIN.
    EXPECT_EQ(system.files["R.CSV"].substr(system.files["R.CSV"].find('\n') + 1),
              "IN\\EMPTY.ZIP,no-description,,0,0,,,no README.PDR in this archive,IN\\EMPTY.ZIP\r\n"
              "IN\\GOOD.BIN!README.PDR,pass,,0,0,,,,IN\\GOOD.BIN\r\n"
              "IN\\NOTES.TXT,not-an-archive,,0,0,,,text,IN\\NOTES.TXT\r\n");
}

// A description named on the command line is text: it is checked without a reader being
// started, while a named archive, or a file that is not text, is still handed to one.
TEST(ArchiveRun, ANamedDescriptionStartsNoReader) {
    struct Case {
        std::string name;
        std::string bytes;
        int readers;
    };
    // The last case gives its length because a constructor from a plain literal would stop at the
    // zero byte after two characters. The 12 covers the eleven characters written and the
    // literal's closing zero.
    const std::vector<Case> cases = {
        {"description", testing::Description().bytes(), 0},
        {"zip", make_archive(Kind::zip, {{"README.PDR", testing::Description().bytes()}}), 1},
        {"not text", std::string("\x01\x02\0\x03 binary", 12), 1},
    };
    for (const Case& c : cases) {
        testing::FakeSystem system;
        // The count is declared inside the loop, so it starts at zero for each case; the lambda
        // holds it by reference and must not outlive it.
        int started = 0;
        system.helpers = [&started](const std::vector<std::string>&) {
            ++started;
            return std::make_unique<testing::InProcessReader>();
        };
        system.files["NAMED.PDR"] = c.bytes;
        system.args = {"NAMED.PDR"};
        run_pdrlint(system);
        EXPECT_EQ(started, c.readers) << c.name;
    }
}

// The rows of one archive come in path order, folder by folder, whatever the archive's order.
TEST(ArchiveRun, RowsOfOneArchiveComeInPathOrder) {
    testing::FakeSystem system;
    system.helpers = [](const std::vector<std::string>&) {
        return std::make_unique<testing::InProcessReader>();
    };
    system.directories.insert("IN");
    std::vector<testing::ArchiveEntry> entries;
    for (const char* folder : {"DISK63", "DISK01", "A-B", "DISK38", "A/B", "A"}) {
        entries.push_back({std::string(folder) + "/README.PDR", testing::Description().bytes()});
    }
    system.files["IN\\CD.ZIP"] = make_archive(Kind::zip, entries);
    system.args = {"-r", "IN", "--report=R.CSV", "-q"};
    run_pdrlint(system);
    std::string paths;
    const std::string& report = system.files["R.CSV"];
    // Starts after the header and takes each row up to its first comma. The last row has to end in
    // a newline, which brings at to the report's size; without one, find would give npos, and npos
    // + 1 is 0, the header again.
    for (std::size_t at = report.find('\n') + 1; at < report.size();
         at = report.find('\n', at) + 1) {
        paths += report.substr(at, report.find(',', at) - at) + " ";
    }
    // Comparing whole paths byte by byte would put A-B first, since "-" (0x2D) comes before "/"
    // (0x2F). Folder by folder, "A" is shorter than "A-B" and goes first, and inside A the folder
    // B precedes README.PDR.
    EXPECT_EQ(paths,
              "IN\\CD.ZIP!A/B/README.PDR IN\\CD.ZIP!A/README.PDR IN\\CD.ZIP!A-B/README.PDR "
              "IN\\CD.ZIP!DISK01/README.PDR IN\\CD.ZIP!DISK38/README.PDR "
              "IN\\CD.ZIP!DISK63/README.PDR ");
}

// What a scan cannot check still gets a row: a file of the tree that cannot be opened, and the
// descriptions past those that one archive may hold at once.
TEST(ArchiveRun, WhatIsLeftUncheckedHasARow) {
    testing::FakeSystem system;
    system.helpers = [](const std::vector<std::string>&) {
        return std::make_unique<testing::InProcessReader>();
    };
    system.directories.insert("IN");
    system.files["IN\\SECRET.ZIP"] = make_archive(Kind::zip, {{"X.TXT", "x"}});
    system.unreadable.insert("IN\\SECRET.ZIP");
    std::vector<testing::ArchiveEntry> entries;
    // With the cap at 64 this makes 70 descriptions, P0 to P69.
    for (std::size_t n = 0; n < kMaxArchivedDescriptions + 6; ++n) {
        entries.push_back(
            {"P" + std::to_string(n) + "/README.PDR", testing::Description().bytes()});
    }
    system.files["IN\\MANY.ZIP"] = make_archive(Kind::zip, entries);
    system.args = {"-r", "IN", "--report=R.CSV", "--summary-only"};
    EXPECT_EQ(run_pdrlint(system), 1);
    const std::string& report = system.files["R.CSV"];
    // Those past the cap are named, each a row of its own in path order.
    for (std::size_t n = kMaxArchivedDescriptions; n < kMaxArchivedDescriptions + 6; ++n) {
        EXPECT_NE(report.find("IN\\MANY.ZIP!P" + std::to_string(n) +
                              "/README.PDR,unchecked,,0,0,,,past the first 64 descriptions of one "
                              "archive,IN\\MANY.ZIP\r\n"),
                  std::string::npos)
            << report;
    }
    // MANY.ZIP has no row of its own. A comma right after the name occurs only where it is the
    // path, as the submission column is followed by the line end.
    EXPECT_EQ(report.find("IN\\MANY.ZIP,"), std::string::npos) << report;
    EXPECT_LT(report.find("IN\\MANY.ZIP!P63/"), report.find("IN\\MANY.ZIP!P64/"));
    // "/" (0x2F) sorts before "0" (0x30), so P6 comes ahead of P60.
    EXPECT_LT(report.find("IN\\MANY.ZIP!P6/"), report.find("IN\\MANY.ZIP!P60/"));
    // P9 is last in path order but tenth in the archive, and it is checked: the cap counts in the
    // archive's order.
    EXPECT_NE(report.find("IN\\MANY.ZIP!P9/README.PDR,pass,"), std::string::npos);
    EXPECT_NE(report.find(
                  "IN\\SECRET.ZIP,unreadable,,0,0,,,No such file or directory,IN\\SECRET.ZIP\r\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(system.out,
              "70 descriptions in 2 archives: 64 pass, 0 stamped, 0 fail, 6 unchecked; 2 "
              "submissions: 1 with descriptions, 1 unreadable; 0.0 s\n");
}

// The numbers of a summary's part that follow `start` ("5 descriptions in", "; 11 submissions:"),
// by the words after each: {"pass": 3, "fail": 1, ...}; the number before `start`'s noun too.
std::map<std::string, std::uint64_t> numbers_in_part(const std::string& line, std::string_view noun,
                                                     std::uint64_t& total) {
    std::map<std::string, std::uint64_t> numbers;
    const std::size_t noun_at = line.find(std::string(" ") + std::string(noun));
    // A missing noun gives a total of 0 and no numbers, so the two still agree when a caller
    // compares them.
    if (noun_at == std::string::npos) {
        total = 0;
        return numbers;
    }
    // For "73 descriptions in" there is no space or semicolon before the number; find_last_of
    // gives npos, and adding 1 wraps it to 0, the start of the line. For "; 14 submissions:" it
    // stops at the space before 14.
    const std::size_t number_at = line.find_last_of(" ;", noun_at - 1) + 1;
    total = std::stoull(line.substr(number_at, noun_at - number_at));
    const std::size_t colon = line.find(": ", noun_at);
    const std::size_t end = line.find(';', colon);
    std::string part = line.substr(colon + 2, end - colon - 2);
    for (std::size_t at = 0; at < part.size();) {
        // The last item has no comma after it, so npos is cut down to the part's size. Stepping 2
        // past that ends the loop.
        const std::size_t comma = std::min(part.find(", ", at), part.size());
        const std::string item = part.substr(at, comma - at);
        const std::size_t space = item.find(' ');
        // "2 stamps fail" is split at its first space only and adds 2 under "stamps fail".
        numbers[item.substr(space + 1)] += std::stoull(item.substr(0, space));
        at = comma + 2;
    }
    return numbers;
}

std::uint64_t sum_of(const std::map<std::string, std::uint64_t>& numbers) {
    std::uint64_t sum = 0;
    for (const auto& [words, number] : numbers) {
        sum += number;
    }
    return sum;
}

// An intake with a row of every verdict: folders, archives and strays, each kind of each.
void fill_every_kind(testing::FakeSystem& system) {
    system.helpers = [](const std::vector<std::string>&) {
        return std::make_unique<testing::InProcessReader>();
    };
    const std::string good = testing::Description().bytes();
    testing::Session stamping(good);
    stamping.run();
    const std::string stamped = stamping.file();
    std::string edited = stamped;
    // Changing the program's name after stamping leaves a stamp that no longer fits the text,
    // which gives the stamps that fail: one in folder T, one in GOOD.ZIP.
    edited.replace(edited.find("TESTPROG"), 8, "TESTPROGRAM");
    for (const char* folder : {"IN", "IN\\A", "IN\\B", "IN\\S", "IN\\T", "IN\\U", "IN\\EMPTY",
                               "IN\\NODESC", "IN\\LOCKED", "IN\\DAY"}) {
        system.directories.insert(folder);
    }
    system.files["IN\\A\\README.PDR"] = good;
    system.files["IN\\B\\README.PDR"] = testing::Description().set(2, {":VERSION:"}).bytes();
    system.files["IN\\S\\README.PDR"] = stamped;
    system.files["IN\\T\\README.PDR"] = edited;
    system.files["IN\\U\\README.PDR"] = good;
    system.unreadable.insert("IN\\U\\README.PDR");
    system.files["IN\\NODESC\\PROG.EXE"] = "MZ";
    system.unlistable.insert("IN\\LOCKED");
    system.files["IN\\index.txt"] = "list of today's uploads\n";
    system.files["IN\\DAY\\JUNK.ZIP"] = "<html>Not found</html>";
    system.files["IN\\DAY\\GOOD.ZIP"] =
        make_archive(Kind::zip, {{"P/README.PDR", good}, {"Q/README.PDR", edited}});
    system.files["IN\\DAY\\BARE.ZIP"] = make_archive(Kind::zip, {{"X.TXT", "x"}});
    system.files["IN\\DAY\\SECRET.ZIP"] = make_archive(Kind::zip, {{"X.TXT", "x"}});
    system.unreadable.insert("IN\\DAY\\SECRET.ZIP");
    std::vector<testing::ArchiveEntry> many;
    // Two more than the cap: 64 of them are checked and 2 come out as unchecked.
    for (std::size_t n = 0; n < kMaxArchivedDescriptions + 2; ++n) {
        many.push_back({"P" + std::to_string(n) + "/README.PDR", good});
    }
    system.files["IN\\DAY\\MANY.ZIP"] = make_archive(Kind::zip, many);
}

// The summary's parts add up: the descriptions' verdicts to the descriptions, the kinds of the
// submissions and what they hold to the submissions; and both to the report's rows.
TEST(ArchiveRun, TheSummaryAddsUpToTheRows) {
    for (const bool require_stamp : {false, true}) {
        testing::FakeSystem system;
        fill_every_kind(system);
        system.args = {"-r", "IN", "--report=R.CSV", "--summary-only"};
        if (require_stamp) {
            system.args.emplace_back("--require-stamp");
        }
        EXPECT_EQ(run_pdrlint(system), 1);
        const std::string& line = system.out;
        const std::string& report = system.files["R.CSV"];
        std::uint64_t rows = 0;
        std::uint64_t submission_rows = 0;
        std::set<std::string> submissions;
        for (std::size_t at = report.find('\n') + 1; at < report.size();
             at = report.find('\n', at) + 1) {
            const std::string row = report.substr(at, report.find('\r', at) - at);
            ++rows;
            // The last column is the submission. The set counts it once however many rows it has,
            // so the 66 rows of MANY.ZIP add one.
            submissions.insert(row.substr(row.rfind(',') + 1));
            const std::string verdict =
                row.substr(row.find(',') + 1, row.find(',', row.find(',') + 1) - row.find(',') - 1);
            const std::string path = row.substr(0, row.find(','));
            // An unreadable row stands for a whole submission only when its path is the submission
            // itself, as for SECRET.ZIP. IN\U\README.PDR is unreadable too, but belongs to IN\U
            // and counts as a description.
            if (verdict == "no-description" || verdict == "not-an-archive" ||
                (verdict == "unreadable" && path == row.substr(row.rfind(',') + 1))) {
                ++submission_rows;
            }
        }
        std::uint64_t descriptions = 0;
        const auto verdicts = numbers_in_part(line, "description", descriptions);
        std::uint64_t total = 0;
        const auto held = numbers_in_part(line, "submissions:", total);
        std::uint64_t places = 0;
        const std::size_t in = line.find(" in ") + 4;
        std::string kinds = line.substr(in, line.find(':') - in);
        // Works through "4 archives, 8 folders and 2 other files" and adds 4, 8 and 2 to 14. After
        // each number it moves past the space, on to a comma or an "a", then to the next digit;
        // when none is left, at becomes the size and the loop ends.
        for (std::size_t at = 0; at < kinds.size();) {
            places += std::stoull(kinds.substr(at));
            at = std::min(kinds.find_first_of(",a", kinds.find(' ', at) + 1), kinds.size());
            at = std::min(kinds.find_first_of("0123456789", at), kinds.size());
        }
        EXPECT_EQ(sum_of(verdicts), descriptions) << line;
        EXPECT_EQ(sum_of(held), total) << line;
        EXPECT_EQ(places, total) << line;
        EXPECT_EQ(total, submissions.size()) << line;
        // The 73 descriptions and the 7 submissions with no description to show (3 without, 2
        // unreadable, 2 not archives) make 80 rows.
        EXPECT_EQ(descriptions + submission_rows, rows) << line << report;
        // Cutting at the last semicolon drops the running time. With --require-stamp the 66 that
        // passed turn into unstamped and the other counts stay as they are, so the total is 73
        // both ways.
        EXPECT_EQ(line.substr(0, line.rfind(';')),
                  std::string("73 descriptions in 4 archives, 8 folders and 2 other files: ") +
                      (require_stamp ? "0 pass, 1 stamped, 2 stamps fail, 66 unstamped, "
                                     : "66 pass, 1 stamped, 2 stamps fail, ") +
                      "1 fail, 1 unreadable, 2 unchecked; 14 submissions: 7 with "
                      "descriptions, 3 without, 2 unreadable, 2 not archives")
            << report;
    }
}

}  // namespace
}  // namespace pdrchk::lint
