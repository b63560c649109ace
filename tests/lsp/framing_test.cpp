// The base layer: any bytes in, whole messages out, and a header or size that makes no sense
// costs only the message it stood for.
#include "lsp/framing.h"

#include <gtest/gtest.h>

#include "lsp_client.h"

namespace pdrchk::testing {
namespace {

using lsp::FrameKind;

// Feeds byte streams to lsp::FrameReader and compares the kind and body of the frames it yields
// with a table of rows. frames_of drives the reader over a MemorySource until the end frame, and
// the parameterized test repeats this with several block sizes, so that a result cannot hang on
// where the reads happen to cut. The tests after the table cover the writing side, the check for a
// waiting message, and the marks that carry stray bytes through UTF-8 text.
struct FramingRow {
    std::string_view name;
    std::string stream;
    std::vector<std::pair<FrameKind, std::string>> frames;  // the end not counted
};

// The end frame stops the loop and is not stored, so a row with no frames means that the reader
// reported the end at once. Bodies are kept for broken frames too, and the rows expect those to be
// empty.
std::vector<std::pair<FrameKind, std::string>> frames_of(const std::string& stream,
                                                         std::size_t block) {
    MemorySource source(stream, block);
    lsp::FrameReader reader(source);
    std::vector<std::pair<FrameKind, std::string>> frames;
    for (lsp::Frame frame = reader.next(); frame.kind != FrameKind::end; frame = reader.next()) {
        frames.emplace_back(frame.kind, frame.body);
    }
    return frames;
}

// GoogleTest names a row by its name, not its bytes.
void PrintTo(const FramingRow& row, std::ostream* out) {
    *out << row.name;
}

class Framing : public ::testing::TestWithParam<FramingRow> {};

TEST_P(Framing, ReadsWholeMessagesWhateverTheReadsCutThemInto) {
    // One byte at a time cuts everywhere, even between CR and LF; three bytes cut at shifting
    // places; 64 KiB hands over several short messages in one read.
    for (const std::size_t block : {std::size_t{1}, std::size_t{3}, std::size_t{64 * 1024}}) {
        if (block < 1024 && GetParam().stream.size() > 1024 * 1024) {
            continue;  // a byte at a time through 16 MiB proves nothing more
        }
        EXPECT_EQ(frames_of(GetParam().stream, block), GetParam().frames) << "block " << block;
    }
}

// 16777217 is one byte more than 16 MiB and 16778216 is a thousand more: in both rows the body
// must be skipped to its exact end, or the "{}" after it would be lost. The length made of nines
// is more than 64 bits can hold and must count as oversized, not wrap to a small number.
// "Truncated" promises 10 bytes and brings 2, which gives no frame at all.
INSTANTIATE_TEST_SUITE_P(
    Streams, Framing,
    ::testing::Values(FramingRow{"Two",
                                 "Content-Length: 2\r\n\r\n{}Content-Length: 4\r\n\r\nnull",
                                 {{FrameKind::message, "{}"}, {FrameKind::message, "null"}}},
                      FramingRow{"TypeAndAnyCase",
                                 "content-type: application/vscode-jsonrpc; charset=utf-8\r\n"
                                 "CONTENT-LENGTH:  3 \r\n\r\n[1]",
                                 {{FrameKind::message, "[1]"}}},
                      FramingRow{"NoLength",
                                 "Content-Type: x\r\n\r\nContent-Length: 2\r\n\r\n{}",
                                 {{FrameKind::bad_header, ""}, {FrameKind::message, "{}"}}},
                      FramingRow{"LengthNotANumber",
                                 "Content-Length: -2\r\n\r\nContent-Length: 1\r\n\r\n1",
                                 {{FrameKind::bad_header, ""}, {FrameKind::message, "1"}}},
                      FramingRow{"Oversized",
                                 "Content-Length: 16777217\r\n\r\n" + std::string(16777217, 'x') +
                                     "Content-Length: 2\r\n\r\n{}",
                                 {{FrameKind::oversized, ""}, {FrameKind::message, "{}"}}},
                      FramingRow{"OversizedByMoreThanAByte",
                                 "Content-Length: 16778216\r\n\r\n" + std::string(16778216, 'x') +
                                     "Content-Length: 2\r\n\r\n{}",
                                 {{FrameKind::oversized, ""}, {FrameKind::message, "{}"}}},
                      FramingRow{"HugeLengthToTheEnd",
                                 "Content-Length: 99999999999999999999999\r\n\r\nabc",
                                 {{FrameKind::oversized, ""}}},
                      FramingRow{"Truncated", "Content-Length: 10\r\n\r\n{}", {}},
                      FramingRow{"EmptyStream", "", {}},
                      FramingRow{"HeaderThatNeverEnds",
                                 std::string(20000, 'a') + "\r\nContent-Length: 2\r\n\r\n{}",
                                 {{FrameKind::bad_header, ""},
                                  {FrameKind::bad_header, ""},
                                  {FrameKind::message, "{}"}}}),
    [](const ::testing::TestParamInfo<FramingRow>& row) { return std::string(row.param.name); });

TEST(Framing, FramedMessageCarriesItsLength) {
    // The body {"a":1} is 7 bytes long, and the length counts the body alone, not the header or
    // the empty line.
    EXPECT_EQ(lsp::framed("{\"a\":1}"), "Content-Length: 7\r\n\r\n{\"a\":1}");
}

TEST(Framing, TellsWhetherAWholeMessageIsWaiting) {
    // The second message promises two bytes and has only "[". The block is larger than the stream,
    // so this tail has already been read when the first message is returned.
    MemorySource source("Content-Length: 2\r\n\r\n{}Content-Length: 2\r\n\r\n[", 64 * 1024);
    lsp::FrameReader reader(source);
    EXPECT_EQ(reader.next().body, "{}");
    // A complete header is not enough: the body must be there in full as well.
    EXPECT_FALSE(reader.message_waiting());
}

// Every byte, alone and between UTF-8 characters, comes back as it was, and the marked body
// is UTF-8 throughout.
TEST(Framing, StrayBytesComeBackFromTheirMarks) {
    for (int byte = 0; byte < 256; ++byte) {
        // Built by count and not from a C string, so that byte 0 is kept. The byte follows a
        // complete character, comes before a lead byte, and stands doubled at the end, so no value
        // from 0x80 up can join a neighbour into valid UTF-8.
        const std::string bytes = "a\xC3\xA9" + std::string(1, static_cast<char>(byte)) +
                                  "\xE2\x80\x94" + std::string(2, static_cast<char>(byte));
        const std::string marked = lsp::with_stray_bytes_marked(bytes);
        // The marks must themselves be valid UTF-8, since the marked text is what can pass through
        // JSON.
        EXPECT_FALSE(lsp::holds_stray_bytes(marked)) << byte;
        // Bytes below 0x80 are ASCII and complete on their own, so they never count as stray.
        EXPECT_EQ(lsp::holds_stray_bytes(bytes), byte >= 0x80) << byte;
        EXPECT_EQ(lsp::with_stray_bytes_restored(marked), bytes) << byte;
    }
}

}  // namespace
}  // namespace pdrchk::testing
