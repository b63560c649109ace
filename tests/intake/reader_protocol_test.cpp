// pdrlint's side of the reader protocol against a reader that sends whatever a case gives it:
// a well-formed answer becomes descriptions with their neighbours; anything the protocol does
// not allow ends the reader and gives the archive one unreadable row that says so.
#include <gtest/gtest.h>

#include <string>

#include "checks/field_table.h"
#include "intake/archive_scan.h"
#include "intake/reader_protocol.h"
#include "layout/line_store.h"
#include "pdrlint/program.h"
#include "platform/memory_file.h"
#include "support/description.h"
#include "support/fake_system.h"
#include "support/scripted_reader.h"

namespace pdrchk::lint {
namespace {

// Payload layout: a 32-bit length of the container's name, that name, then the entry's own name,
// which needs no length because it runs to the payload's end. For "DISK1.ZIP" and "P/README.PDR"
// that is 4 + 9 + 12 = 25 bytes. An empty container still sends its length, 0, so an entry of the
// outer archive has the same shape.
std::string description_frame(std::string_view container, std::string_view name) {
    std::string payload;
    put_u32(payload, static_cast<std::uint32_t>(container.size()));
    payload += container;
    payload += name;
    return frame(FrameKind::description, payload);
}

// The payload is one flag byte, eight bytes of count and then the fault's text up to the end. The
// count is fixed at 0 here, so a case that needs another count has to build its frame by hand.
std::string end_frame(bool is_archive, std::string_view fault = "") {
    std::string payload(1, is_archive ? '\1' : '\0');
    put_u64(payload, 0);
    payload += fault;
    return frame(FrameKind::end, payload);
}

// One whole entry in the order the protocol wants: its description, its bytes in a single chunk,
// its end. Cases that break this order call description_frame and frame directly instead.
std::string entry(std::string_view container, std::string_view name, std::string_view bytes) {
    return description_frame(container, name) + frame(FrameKind::bytes, bytes) +
           frame(FrameKind::entry_end, std::string(1, '\0'));
}

// Runs ask_reader against a script. With a fake clock and an hour allowed, what ends the exchange
// is meant to be the script's content and not the time limit.
ReaderAnswer answer_to(const std::string& answer) {
    testing::FakeSystem clock;
    testing::ScriptedReader reader(answer, true);
    MemoryFile file("PK");
    return ask_reader(reader, file, "IN.ZIP", kMaxArchiveBytes, clock, std::chrono::hours(1));
}

TEST(ReaderProtocol, AWellFormedAnswerGivesDescriptionsAndNeighbours) {
    // The same bytes go into the entry and through load_lines_leniently below, so the expectation
    // follows the loader and needs no copy of its result.
    const std::string text = testing::Description().bytes();
    // The name frames carry paths as the archive has them, P/README.PDR, while the neighbours are
    // expected without the folder. The shown name joins outer archive, inner archive and entry
    // with an exclamation mark.
    const ReaderAnswer got = answer_to(entry("DISK1.ZIP", "P/README.PDR", text) +
                                       frame(FrameKind::name, "P/README.PDR") +
                                       frame(FrameKind::name, "P/TESTPROG.EXE") + end_frame(true));
    ASSERT_EQ(got.trouble, ReaderTrouble::none) << got.broken;
    // Has to be an ASSERT: the lines below index descriptions[0], which does not exist if the scan
    // came back empty.
    ASSERT_EQ(got.scan.descriptions.size(), 1U);
    EXPECT_EQ(got.scan.descriptions[0].shown, "IN.ZIP!DISK1.ZIP!P/README.PDR");
    EXPECT_EQ(got.scan.descriptions[0].text.held,
              load_lines_leniently(text, max_file_lines()).held);
    EXPECT_EQ(got.scan.descriptions[0].neighbours,
              (std::vector<std::string>{"README.PDR", "TESTPROG.EXE"}));
}

// The label, the reader's raw bytes, and the trouble and wording expected. The wording is empty
// where the stream merely ends, since then no rule of the protocol was broken.
struct Broken {
    const char* what;
    std::string answer;
    ReaderTrouble trouble;
    const char* broken;
};

TEST(ReaderProtocol, WhatTheProtocolDoesNotAllowEndsTheReader) {
    // Only a header, length first and then kind, with no payload behind it. The length has to be
    // refused as soon as it is read: waiting for the payload would meet the end of the stream and
    // give closed instead of broke_protocol.
    std::string too_long;
    put_u32(too_long, kMaxChunkBytes + 1);
    too_long += static_cast<char>(FrameKind::bytes);
    std::string many;
    // The bound is inclusive, so this makes kMaxArchivedDescriptions + 1 entries, the smallest
    // number that is too many.
    for (std::size_t n = 0; n <= kMaxArchivedDescriptions; ++n) {
        many += entry("", "README.PDR", "x");
    }
    std::string flood = description_frame("", "README.PDR");
    // Each chunk is exactly as long as a chunk may be, so only the entry's total can be at fault.
    // The inclusive bound adds the chunk that passes it: were the limit four chunks, five would be
    // sent.
    for (std::uint64_t sent = 0; sent <= kMaxEntryBytes; sent += kMaxChunkBytes) {
        flood += frame(FrameKind::bytes, std::string(kMaxChunkBytes, 'x'));
    }
    // Each answer breaks one rule. The request frame is a kind that exists but is refused when it
    // comes from the reader. "cut short" keeps 12 bytes of an entry whose first payload alone is
    // 14, so the stream ends inside the first frame.
    const Broken cases[] = {
        {"unknown kind", frame(static_cast<FrameKind>(99), "x"), ReaderTrouble::broke_protocol,
         "a frame of unknown kind"},
        {"a request back", frame(FrameKind::request, std::string(8, '\0')),
         ReaderTrouble::broke_protocol, "a frame of unknown kind"},
        {"a chunk too long", too_long, ReaderTrouble::broke_protocol,
         "a frame longer or shorter than its kind allows"},
        {"bytes outside", frame(FrameKind::bytes, "x"), ReaderTrouble::broke_protocol,
         "an entry's bytes outside any entry"},
        {"name in the end", description_frame("", "A") + end_frame(true),
         ReaderTrouble::broke_protocol, "an entry without its end"},
        {"too many", many + end_frame(true), ReaderTrouble::broke_protocol,
         "more descriptions than are read"},
        {"two containers", entry("A.ZIP", "README.PDR", "x") + entry("B.ZIP", "README.PDR", "x"),
         ReaderTrouble::broke_protocol, "descriptions of two inner archives"},
        {"an entry past its bound", flood, ReaderTrouble::broke_protocol,
         "more bytes of an entry than are read"},
        {"not an archive with a fault", end_frame(false, "why"), ReaderTrouble::broke_protocol,
         "a file that is no archive with something in it"},
        {"no archive with unread descriptions",
         frame(FrameKind::end, std::string(1, '\0') + std::string(1, '\1') + std::string(7, '\0')),
         ReaderTrouble::broke_protocol, "a file that is no archive with something in it"},
        {"cut short", entry("", "README.PDR", "x").substr(0, 12), ReaderTrouble::closed, ""},
        {"nothing", "", ReaderTrouble::closed, ""},
    };
    for (const Broken& c : cases) {
        const ReaderAnswer got = answer_to(c.answer);
        EXPECT_EQ(got.trouble, c.trouble) << c.what;
        EXPECT_EQ(got.broken, c.broken) << c.what;
    }
}

TEST(ReaderProtocol, ABrokenReaderGivesItsArchiveOneRowAndTheRunGoesOn) {
    testing::FakeSystem system;
    // Called for each reader started, so both archives get a fresh script with the same forbidden
    // frame, and the second failure shows that the run went on after the first.
    system.helpers = [](const std::vector<std::string>&) {
        return std::make_unique<testing::ScriptedReader>(frame(FrameKind::bytes, "x"));
    };
    system.directories.insert("IN");
    system.directories.insert("IN\\A");
    system.files["IN\\A\\README.PDR"] = testing::Description().bytes();
    system.files["IN\\A\\TESTPROG.EXE"] = "";
    system.files["IN\\X.ZIP"] = "PK";
    system.files["IN\\Y.ZIP"] = "PK";
    system.args = {"-r", "IN", "--report=R.CSV", "--summary-only"};
    EXPECT_EQ(run_pdrlint(system), 1);
    const std::string& report = system.files["R.CSV"];
    // Starts and ends with a comma, so that a path in front and the submission behind complete a
    // row: IN\X.ZIP,unreadable,,0,0,,,reason,IN\X.ZIP.
    const std::string reason =
        ",unreadable,,0,0,,,the archive reader sent what the protocol does not allow (an "
        "entry's bytes outside any entry),";
    EXPECT_NE(report.find("IN\\A\\README.PDR,pass,"), std::string::npos) << report;
    EXPECT_NE(report.find("IN\\X.ZIP" + reason + "IN\\X.ZIP\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("IN\\Y.ZIP" + reason + "IN\\Y.ZIP\r\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace pdrchk::lint

namespace pdrchk::lint {
namespace {

// The readers' limits are options: out of their range is a usage error before anything is read.
TEST(ReaderOptions, LimitsOutOfRangeAreUsageErrors) {
    // Zero seconds, a memory figure below the least allowed (100 is accepted in the next test) and
    // a value that is no number.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--archive-timeout", "0", "X.ZIP"},
          std::vector<std::string>{"--archive-memory", "63", "X.ZIP"},
          std::vector<std::string>{"--archive-memory", "lots", "X.ZIP"}}) {
        testing::FakeSystem system;
        system.args = args;
        EXPECT_EQ(run_pdrlint(system), kExitTrouble) << args[0] << " " << args[1];
        // Both options begin with --archive-, so one check fits every row.
        EXPECT_TRUE(system.err.starts_with("pdrlint: --archive-")) << system.err;
        EXPECT_EQ(system.out, "");
    }
}

TEST(ReaderOptions, TheReaderIsStartedWithTheLimitsGiven) {
    testing::FakeSystem system;
    std::vector<std::string> started;
    system.helpers = [&started](const std::vector<std::string>& arguments) {
        started = arguments;
        // An end frame alone, with the archive flag set and a count of 0: a readable archive with
        // nothing in it, which is why the run reports a missing README.PDR and not a failed
        // reader.
        return std::make_unique<testing::ScriptedReader>(
            frame(FrameKind::end, std::string(1, '\1') + std::string(8, '\0')));
    };
    system.files["X.ZIP"] = std::string("PK\x03\x04", 4);  // a zip's first bytes
    system.args = {"--archive-timeout", "7", "--archive-memory", "100", "X.ZIP"};
    EXPECT_EQ(run_pdrlint(system), kExitErrors);
    EXPECT_EQ(system.err, "pdrlint: X.ZIP: no README.PDR in this archive\n");
    // The memory option is given in MiB and handed on in bytes: 100 * 1048576 = 104857600. The
    // timeout is handed on as the reader's limit of CPU seconds too.
    EXPECT_EQ(started, (std::vector<std::string>{"--memory", "104857600", "--cpu-seconds", "7"}));
}

}  // namespace
}  // namespace pdrchk::lint
