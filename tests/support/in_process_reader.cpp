/*
 * Answers archive requests inside the test's own process. send walks the whole archive at once and
 * stores the framed answer, which receive then hands out piece by piece.
 */
#include "support/in_process_reader.h"

#include <algorithm>
#include <chrono>

#include "intake/reader_protocol.h"
#include "reader/archive_walk.h"
#include "reader/frame_sink.h"
#include "support/fake_system.h"

namespace pdrchk::testing {
namespace {

// With 100 bytes stored and a buffer of 64, the calls give 64, then 36, then no data.
Received give(const std::string& out, std::size_t& at, std::span<char> buffer, bool closed) {
    if (at == out.size()) {
        return {closed ? Received::State::closed : Received::State::timed_out, 0};
    }
    const std::size_t count = std::min(buffer.size(), out.size() - at);
    std::copy_n(out.data() + at, count, buffer.data());
    at += count;
    return {Received::State::data, count};
}

}  // namespace

IoStatus InProcessReader::send(std::span<const char> bytes, HeldFile* file) {
    const std::string_view request(bytes.data(), bytes.size());
    // A request is exactly a frame header and one 64-bit number, which is passed on to the walk.
    if (file == nullptr || request.size() != lint::kFrameHeaderBytes + 8) {
        return IoStatus::failure("not a request");
    }
    lint::FrameSink sink;
    lint::walk_archive(*file, lint::get_u64(request.substr(lint::kFrameHeaderBytes)), sink);
    out_ = std::move(sink.pending()) + sink.end_frame();
    // Starts over, so a new request discards any unread answer.
    at_ = 0;
    return IoStatus::success();
}

Received InProcessReader::receive(std::span<char> buffer, std::chrono::milliseconds /*wait*/) {
    return give(out_, at_, buffer, false);
}

HelperEnding InProcessReader::end(bool /*kill*/) {
    return {true, 0, ""};
}

lint::ArchiveScan scan_in_process(HeldFile& file, const std::string& shown, std::uint64_t most) {
    FakeSystem clock;
    InProcessReader reader;
    // The fake clock's step is zero, so its time stands still and the hour cannot run out.
    return lint::ask_reader(reader, file, shown, most, clock, std::chrono::hours(1)).scan;
}

}  // namespace pdrchk::testing
