/*
 * Turns the walk's calls into frames, appended to one string in call order, while the end frame is
 * held in a string of its own.
 */
#include "reader/frame_sink.h"

#include <algorithm>

#include "intake/reader_protocol.h"

namespace pdrchk::lint {
namespace {

std::string_view bounded(std::string_view fault) {
    return fault.substr(0, std::min(fault.size(), kMaxFaultBytes));
}

}  // namespace

void FrameSink::description(std::string_view container, std::string_view name) {
    std::string payload;
    // The length goes first because the two names are joined without a separator; an empty
    // container gives 0.
    put_u32(payload, static_cast<std::uint32_t>(container.size()));
    payload += container;
    payload += name;
    pending_ += frame(FrameKind::description, payload);
}

void FrameSink::bytes(std::string_view chunk) {
    // An empty chunk makes no frame; kMaxChunkBytes + 1 bytes make two, the second holding one
    // byte.
    while (!chunk.empty()) {
        const std::string_view part = chunk.substr(0, kMaxChunkBytes);
        pending_ += frame(FrameKind::bytes, part);
        chunk.remove_prefix(part.size());
    }
}

void FrameSink::entry_end(bool capped, std::string_view fault) {
    pending_ += frame(FrameKind::entry_end,
                      std::string(1, capped ? '\1' : '\0') + std::string(bounded(fault)));
}

void FrameSink::name(std::string_view name) {
    pending_ += frame(FrameKind::name, name);
}

void FrameSink::end(bool is_archive, std::uint64_t unread, std::string_view fault) {
    std::string payload(1, is_archive ? '\1' : '\0');
    put_u64(payload, unread);
    // The fault goes last, as no length is written for it.
    payload += bounded(fault);
    end_ = frame(FrameKind::end, payload);
}

}  // namespace pdrchk::lint
