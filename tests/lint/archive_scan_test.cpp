// Descriptions read out of archives made here with libarchive's writer: zip, tar.gz, nested,
// damaged, encrypted, many entries, and an entry that expands past the cap.
#include "lint/archive_scan.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lint/program.h"
#include "support/description.h"
#include "support/fake_system.h"

namespace pdrchk::lint {
namespace {

// Describes one archive member whose content is head once and then bytes repeat times. It expands
// only while it is being written, so a test can ask for a huge entry without holding it in memory.
struct Entry {
    Entry(std::string entry_name, std::string entry_bytes, std::uint64_t times = 1,
          std::string first = {})
        : name(std::move(entry_name)),
          bytes(std::move(entry_bytes)),
          repeat(times),
          head(std::move(first)) {}
    std::string name;
    std::string bytes;
    std::uint64_t repeat;  // the bytes written this many times
    std::string head;      // written once before them
};

enum class Kind { zip, tar_gz, encrypted_zip };

// Builds a whole archive in memory. The finished archive must fit the 64 MiB buffer; the entry of
// over 100 MiB further down fits because its repeated byte compresses to very little.
std::string make_archive(Kind kind, const std::vector<Entry>& entries) {
    archive* writer = archive_write_new();
    if (kind == Kind::tar_gz) {
        archive_write_set_format_pax_restricted(writer);
        archive_write_add_filter_gzip(writer);
    } else {
        archive_write_set_format_zip(writer);
    }
    if (kind == Kind::encrypted_zip) {
        archive_write_set_options(writer, "zip:encryption=zipcrypt");
        archive_write_set_passphrase(writer, "secret");
    }
    // A value of 1 asks for no padding of the last block, so the archive's bytes end where its
    // content does.
    archive_write_set_bytes_in_last_block(writer, 1);
    std::string out(64 * 1024 * 1024, '\0');
    std::size_t used = 0;
    archive_write_open_memory(writer, out.data(), out.size(), &used);
    for (const Entry& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size goes into the header, ahead of the data, so it must equal what the writes below
        // add up to: the head plus repeat copies of bytes.
        archive_entry_set_size(
            entry, static_cast<la_int64_t>(item.head.size() + item.bytes.size() * item.repeat));
        archive_write_header(writer, entry);
        archive_write_data(writer, item.head.data(), item.head.size());
        for (std::uint64_t n = 0; n < item.repeat; ++n) {
            archive_write_data(writer, item.bytes.data(), item.bytes.size());
        }
        archive_entry_free(entry);
    }
    // Closing writes what ends the archive, such as the zip directory, and so still adds to used;
    // the resize must come after it.
    archive_write_close(writer);
    archive_write_free(writer);
    out.resize(used);
    return out;
}

// The name is IN.ZIP even for a tar.gz, so expected names start with "IN.ZIP!" and the format has
// to be told from the bytes.
ArchiveScan scan(const std::string& bytes) {
    MemoryFile file(bytes);
    return scan_archive(file, "IN.ZIP");
}

// The description is found under a lower-case name. Its neighbours are the names in its own
// directory, itself included, without the directory and in byte order, where capitals come before
// small letters; X.DAT in OTHER is left out.
TEST(ArchiveScan, FindsTheDescriptionAndItsNeighbours) {
    const ArchiveScan found =
        scan(make_archive(Kind::zip, {{"PROG/readme.pdr", testing::Description().bytes()},
                                      {"PROG/TESTPROG.EXE", "MZ"},
                                      {"OTHER/X.DAT", "x"}}));
    ASSERT_TRUE(found.is_archive);
    EXPECT_EQ(found.fault, "");
    ASSERT_EQ(found.descriptions.size(), 1U);
    EXPECT_EQ(found.descriptions[0].shown, "IN.ZIP!PROG/readme.pdr");
    EXPECT_EQ(found.descriptions[0].text.held.substr(0, 10),
              testing::Description().bytes().substr(0, 10));
    EXPECT_EQ(found.descriptions[0].neighbours,
              (std::vector<std::string>{"TESTPROG.EXE", "readme.pdr"}));
}

// The second description is far too short to be valid but is still returned, because scanning only
// collects and does not judge.
TEST(ArchiveScan, ReadsCompressedTarsAndEveryDescription) {
    const ArchiveScan found =
        scan(make_archive(Kind::tar_gz, {{"A/README.PDR", testing::Description().bytes()},
                                         {"B/README.PDR", "short\r\n"}}));
    ASSERT_EQ(found.descriptions.size(), 2U);
    EXPECT_EQ(found.descriptions[1].shown, "IN.ZIP!B/README.PDR");
    EXPECT_EQ(found.descriptions[1].text.held, "short\r\n");
}

TEST(ArchiveScan, TextIsNoArchive) {
    EXPECT_FALSE(scan(testing::Description().bytes()).is_archive);
    EXPECT_FALSE(scan("").is_archive);
}

TEST(ArchiveScan, DamagedArchiveSaysWhy) {
    // Half of the compressed stream is missing. The fault may surface on the archive or on the one
    // description, depending on where reading breaks off, so the check accepts either.
    std::string bytes = make_archive(Kind::tar_gz, {{"README.PDR", std::string(100000, 'x')}});
    bytes.resize(bytes.size() / 2);
    const ArchiveScan found = scan(bytes);
    EXPECT_TRUE(found.is_archive);
    EXPECT_TRUE(!found.fault.empty() ||
                (found.descriptions.size() == 1 && !found.descriptions[0].fault.empty()));
}

// The entry still counts as a description, with the reason in its fault, so the caller can tell it
// from an archive that has none.
TEST(ArchiveScan, EncryptedDescriptionIsNotRead) {
    const ArchiveScan found =
        scan(make_archive(Kind::encrypted_zip, {{"README.PDR", testing::Description().bytes()}}));
    ASSERT_EQ(found.descriptions.size(), 1U);
    EXPECT_EQ(found.descriptions[0].fault, "the entry is encrypted");
}

TEST(ArchiveScan, LooksOneLevelIntoAnInnerArchive) {
    const std::string inner =
        make_archive(Kind::zip, {{"README.PDR", testing::Description().bytes()}});
    const ArchiveScan found = scan(make_archive(Kind::zip, {{"DISK1.ZIP", inner}}));
    ASSERT_EQ(found.descriptions.size(), 1U);
    EXPECT_EQ(found.descriptions[0].shown, "IN.ZIP!DISK1.ZIP!README.PDR");
    // Here README.PDR sits two archives deep, one level more than the scan opens, so nothing is
    // found.
    const std::string twice =
        make_archive(Kind::zip, {{"OUTER.ZIP", make_archive(Kind::zip, {{"DISK1.ZIP", inner}})}});
    EXPECT_TRUE(scan(twice).descriptions.empty());
}

TEST(ArchiveScan, TenThousandEntries) {
    std::vector<Entry> entries;
    for (int n = 0; n < 10000; ++n) {
        entries.push_back({"F" + std::to_string(n), ""});
    }
    entries.push_back({"README.PDR", testing::Description().bytes()});
    const ArchiveScan found = scan(make_archive(Kind::zip, entries));
    ASSERT_EQ(found.descriptions.size(), 1U);
    // 10000 empty files plus README.PDR itself, all in the archive's root.
    EXPECT_EQ(found.descriptions[0].neighbours.size(), 10001U);
}

TEST(ArchiveScan, EntryPastTheCapIsReadOnlyToIt) {
    const std::string ctrl_z(1024 * 1024, '\x1a');
    const auto started = std::chrono::steady_clock::now();
    // The real description comes first, then 100 MiB of Ctrl-Z. The text ends at the first Ctrl-Z,
    // so little is held however far the reading goes. The clock also covers building the archive.
    const ArchiveScan found = scan(
        make_archive(Kind::zip, {{"README.PDR", ctrl_z, 100, testing::Description().bytes()}}));
    ASSERT_EQ(found.descriptions.size(), 1U);
    EXPECT_TRUE(found.descriptions[0].capped);
    EXPECT_LT(found.descriptions[0].text.held.size(), 100000U);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

// GOOD.BIN counts as an archive despite its extension, and NOTES.TXT is passed over without a row.
// The run returns 1 although its only description passes, because EMPTY.ZIP has none.
TEST(ArchiveRun, EachArchiveIsASubmissionWithItsOwnRow) {
    testing::FakeSystem system;
    system.directories.insert("IN");
    system.files["IN\\GOOD.BIN"] = make_archive(
        Kind::zip, {{"TESTPROG.EXE", "MZ"}, {"README.PDR", testing::Description().bytes()}});
    system.files["IN\\EMPTY.ZIP"] = make_archive(Kind::zip, {{"X.TXT", "x"}});
    system.files["IN\\NOTES.TXT"] = "not an archive";
    system.args = {"-r", "IN", "--report=R.CSV"};
    EXPECT_EQ(run_pdrlint(system), 1);
    EXPECT_EQ(system.out,
              "IN\\GOOD.BIN!README.PDR: passes; pdrchk.exe will stamp it\n"
              "1 description in 2 archives: 1 pass, 0 stamped, 0 fail, 1 without a description; "
              "0.0 s\n");
    EXPECT_EQ(system.err, "pdrlint: IN\\EMPTY.ZIP: no README.PDR in this archive\n");
    // Skips the report's header row by starting after the first line feed.
    EXPECT_EQ(system.files["R.CSV"].substr(system.files["R.CSV"].find('\n') + 1),
              "IN\\EMPTY.ZIP,no-description,,0,0,,,no README.PDR in this archive\r\n"
              "IN\\GOOD.BIN!README.PDR,pass,,0,0,,,\r\n");
}

}  // namespace
}  // namespace pdrchk::lint
