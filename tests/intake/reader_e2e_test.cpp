// The real pdrlint with its archive reader, in a scratch folder: archives that crash the
// reader, hang it, flood its memory, try what its sandbox forbids or break the protocol each
// get their own row, and every other submission of the intake its verdict; the run ends with
// its summary and its report. The reader here is the test build (pdrlint-reader-test), put
// beside pdrlint under the installed reader's name; no timed asserts: the run's own
// --archive-timeout bounds it. Last, libarchive's own test archives, from Debian's source
// package, where scripts/install-deps all fetched it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/scratch.h"
#include "support/archive_maker.h"
#include "support/description.h"
#include "support/uudecode.h"

namespace pdrchk::testing {
namespace {

const fs::path kLibarchiveSource = "/var/cache/pdrchk/libarchive-source";
constexpr std::string_view kOutOfMemoryRow =
    "IN/MEMORY.ZIP,unreadable,,0,0,,,the archive reader needed more than 128 MiB,IN/MEMORY.ZIP";

// A sanitizer's allocator ends the process its own way when the address space runs out (its
// exit status, or stuck in its report until the timeout), before the reader can say that
// memory ran out: in such a build the row only has to be the reader's failure.
void allow_a_sanitizers_ending(std::vector<std::string>& rows) {
#if PDRCHK_SANITIZED
    for (std::string& row : rows) {
        if (row.starts_with("IN/MEMORY.ZIP,unreadable,,0,0,,,the archive reader ")) {
            row = kOutOfMemoryRow;
        }
    }
#else
    (void)rows;
#endif
}

class ArchiveReaders : public Scratch {
  protected:
    void SetUp() override {
        Scratch::SetUp();
        linter_ = bin_ / "pdrlint";
        fs::copy_file(PDRLINT_BINARY, linter_);
        fs::create_directories(work_ / "IN");
    }

    void use_reader(const fs::path& reader) {
        fs::copy_file(reader, bin_ / "pdrlint-reader", fs::copy_options::overwrite_existing);
    }

    Ran lint(std::vector<std::string> arguments) {
        return launch_keeping_err({linter_, std::move(arguments), work_});
    }

    void put(const std::string& path, const std::string& bytes) {
        const fs::path full = work_ / "IN" / path;
        fs::create_directories(full.parent_path());
        write_file(full, bytes);
    }

    std::vector<std::string> rows() const { return sorted_report_rows(work_ / "R.CSV"); }

    fs::path linter_;
};

std::string passing_zip() {
    return make_archive(ArchiveKind::zip,
                        {{"P/README.PDR", Description().bytes()}, {"P/TESTPROG.EXE", "MZ"}});
}

TEST_F(ArchiveReaders, EachReaderThatFailsCostsOneRowAndTheScanGoesOn) {
    use_reader(PDRLINT_READER_TEST_BINARY);
    put("A/README.PDR", Description().bytes());
    put("A/TESTPROG.EXE", "");
    put("GOOD1.ZIP", passing_zip());
    put("CRASH.ZIP", "PDRLINT-READER-TEST crash\n");
    put("GOOD2.ZIP", passing_zip());
    put("LOOP.ZIP", "PDRLINT-READER-TEST loop\n");
    put("MEMORY.ZIP", "PDRLINT-READER-TEST allocate\n");
    put("OPEN.ZIP", "PDRLINT-READER-TEST open\n");
    put("PROTOCOL.ZIP", "PDRLINT-READER-TEST garbage\n");
    put("GOOD3.ZIP", passing_zip());
    const Ran ran = lint({"-r", "IN", "--report=R.CSV", "--summary-only", "-j", "2",
                          "--archive-timeout", "2", "--archive-memory", "128"});
    EXPECT_EQ(ran.exit_status, 1);
    EXPECT_TRUE(
        ran.out.starts_with("4 descriptions in 8 archives and 1 folder: 4 pass, 0 "
                            "stamped, 0 fail; 9 submissions: 4 with descriptions, 5 "
                            "unreadable; "))
        << ran.out;
    std::vector<std::string> found = rows();
    allow_a_sanitizers_ending(found);
    EXPECT_EQ(
        found,
        (std::vector<std::string>{
            "IN/A/README.PDR,pass,,0,0,,,,IN/A",
            "IN/CRASH.ZIP,unreadable,,0,0,,,the archive reader crashed (SIGSEGV),IN/CRASH.ZIP",
            "IN/GOOD1.ZIP!P/README.PDR,pass,,0,0,,,,IN/GOOD1.ZIP",
            "IN/GOOD2.ZIP!P/README.PDR,pass,,0,0,,,,IN/GOOD2.ZIP",
            "IN/GOOD3.ZIP!P/README.PDR,pass,,0,0,,,,IN/GOOD3.ZIP",
            "IN/LOOP.ZIP,unreadable,,0,0,,,the archive reader took more than 2 s,IN/LOOP.ZIP",
            std::string(kOutOfMemoryRow),
            "IN/OPEN.ZIP,unreadable,,0,0,,,the sandbox refused to open a file,IN/OPEN.ZIP",
            "IN/PROTOCOL.ZIP,unreadable,,0,0,,,the archive reader sent what the "
            "protocol does not allow (an entry's bytes outside any entry),IN/PROTOCOL.ZIP",
        }));
}

TEST_F(ArchiveReaders, WithoutAReaderArchivesAreUnreadableAndDescriptionsStillChecked) {
    put("A/README.PDR", Description().bytes());
    put("A/TESTPROG.EXE", "");
    put("GOOD.ZIP", passing_zip());
    const Ran ran = lint({"-r", "IN", "--report=R.CSV", "--summary-only"});
    EXPECT_EQ(ran.exit_status, 1);
    EXPECT_EQ(rows(),
              (std::vector<std::string>{
                  "IN/A/README.PDR,pass,,0,0,,,,IN/A",
                  "IN/GOOD.ZIP,unreadable,,0,0,,,the archive reader (pdrlint-reader) "
                  "cannot be started: it belongs beside pdrlint or in ../lib/pdrchk/,IN/GOOD.ZIP",
              }));
}

TEST_F(ArchiveReaders, TheInstalledLayoutFindsTheReaderInLibPdrchk) {
    fs::create_directories(root_ / "lib/pdrchk");
    fs::copy_file(PDRLINT_READER_BINARY, root_ / "lib/pdrchk/pdrlint-reader");
    put("GOOD.ZIP", passing_zip());
    const Ran ran = lint({"-r", "IN", "--report=R.CSV", "--summary-only"});
    EXPECT_EQ(ran.exit_status, 0) << err_;
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"IN/GOOD.ZIP!P/README.PDR,pass,,0,0,,,,IN/GOOD.ZIP"}));
}

// The libarchive test archives that crash or hang libarchive 3.6.2 in process.
constexpr const char* kHostileArchives[] = {
    "test_read_format_cab_lzx_oob.cab",
    "test_read_format_cab_skip_malformed.cab",
    "test_read_format_rar5_data_ready_pointer_leak.rar",
    "test_read_filter_gzip_recursive.gz",
    "test_read_format_iso_rockridge_ce_loop.iso.Z",
    "test_read_format_rar_unbound_staticdata.rar",
};

// The test folder of the libarchive source scripts/install-deps all fetched, or empty.
fs::path libarchive_tests() {
    if (!fs::is_directory(kLibarchiveSource)) {
        return {};
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(kLibarchiveSource)) {
        if (entry.is_directory() && fs::is_directory(entry.path() / "libarchive/test")) {
            return entry.path() / "libarchive/test";
        }
    }
    return {};
}

// Decodes every .uu archive of the folder into IN; gives how many.
std::size_t decode_into(const fs::path& tests, const fs::path& in) {
    std::size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(tests)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".uu")) {
            continue;
        }
        const std::optional<std::string> bytes = uudecode(read_file(entry.path()));
        if (bytes) {
            write_file(in / name.substr(0, name.size() - 3), *bytes);
            ++count;
        }
    }
    return count;
}

TEST_F(ArchiveReaders, TheArchivesThatCrashLibarchiveEachCostOneRow) {
    const fs::path tests = libarchive_tests();
    if (tests.empty()) {
        GTEST_SKIP() << "libarchive's source is not in " << kLibarchiveSource
                     << ": scripts/install-deps all fetches it";
    }
    std::vector<std::string> missing;
    for (const char* name : kHostileArchives) {
        if (!fs::exists(tests / (std::string(name) + ".uu"))) {
            missing.emplace_back(name);
        }
    }
    if (!missing.empty()) {
        GTEST_SKIP() << "this libarchive source has not the test archive " << missing.front()
                     << " (nor " << missing.size() - 1 << " more of the six)";
    }
    use_reader(PDRLINT_READER_BINARY);
    for (const char* name : kHostileArchives) {
        const std::optional<std::string> bytes =
            uudecode(read_file(tests / (std::string(name) + ".uu")));
        ASSERT_TRUE(bytes) << name;
        write_file(work_ / "IN" / name, *bytes);
    }
    put("GOOD.ZIP", passing_zip());
    const Ran ran = lint({"-r", "IN", "--report=R.CSV", "--summary-only", "-j", "2"});
    EXPECT_NE(ran.exit_status, -1);
    const std::vector<std::string> found = rows();
    EXPECT_EQ(found.size(), std::size(kHostileArchives) + 1);
    EXPECT_NE(
        std::find(found.begin(), found.end(), "IN/GOOD.ZIP!P/README.PDR,pass,,0,0,,,,IN/GOOD.ZIP"),
        found.end());
    for (const char* name : kHostileArchives) {
        EXPECT_NE(read_file(work_ / "R.CSV").find("IN/" + std::string(name) + ","),
                  std::string::npos)
            << name;
    }
}

// Every archive of libarchive's test suite through the sandboxed reader: none is stopped for a
// call the sandbox forbids, and the run ends with a row for each.
TEST_F(ArchiveReaders, LibarchivesOwnTestArchivesReadInTheSandbox) {
    const fs::path tests = libarchive_tests();
    if (tests.empty()) {
        GTEST_SKIP() << "libarchive's source is not in " << kLibarchiveSource
                     << ": scripts/install-deps all fetches it";
    }
    use_reader(PDRLINT_READER_BINARY);
    const std::size_t archives = decode_into(tests, work_ / "IN");
    ASSERT_GT(archives, 100U);
    const Ran ran = lint({"-r", "IN", "--report=R.CSV", "--summary-only", "-j", "4"});
    EXPECT_NE(ran.exit_status, -1);
    EXPECT_TRUE(ran.out.ends_with(" s\n")) << ran.out;
    const std::string report = read_file(work_ / "R.CSV");
    EXPECT_EQ(report.find("sandbox forbids"), std::string::npos) << report;
    EXPECT_EQ(report.find("cannot be started"), std::string::npos);
    std::size_t read_through = 0;
    for (const std::string& row : rows()) {
        read_through += row.find(",no README.PDR in this archive,") != std::string::npos ? 1U : 0U;
    }
    EXPECT_GT(read_through, archives / 2);
}

}  // namespace
}  // namespace pdrchk::testing
