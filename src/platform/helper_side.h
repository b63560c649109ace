// The helper's own side of its socket (descriptor 3, see Helper in platform/system.h), and the
// sandbox it shuts itself in before it touches what it was sent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace pdrchk {

// The socket the helper was started with.
inline constexpr int kHelperSocket = 3;

struct ParentMessage {
    std::string bytes;
    std::unique_ptr<HeldFile> file;  // the descriptor handed over with them, read-only; or null
};

// Closes every descriptor but the three standard ones and the socket: what the starter left
// open by mistake is not the helper's.
void close_other_descriptors();
// Receives exactly `count` bytes; nothing at the end of the socket or on a failure.
std::optional<ParentMessage> receive_from_parent(std::size_t count);
// Sends all of `bytes`; false when the parent has gone.
bool send_to_parent(std::string_view bytes);

struct SandboxLimits {
    std::uint64_t address_space_bytes = 0;
    std::uint64_t cpu_seconds = 0;  // of the whole process
};

// From here on: no new privileges, the limits (address space, processor time, no file written,
// no process started, few descriptors, no core file), and a system-call filter that allows
// reading and seeking the descriptors it has and is handed, its socket, memory, the clock and
// the end; any other call ends the process (SIGSYS). Fails where the filter cannot be had.
IoStatus enter_sandbox(const SandboxLimits& limits);

// Ends the process (SIGPROF) once it has used `seconds` more of processor time, unless called
// again before: a reader whose pdrlint is gone cannot loop for long. 0 disarms it.
void limit_processor_time(std::uint64_t seconds);

// Whether `path` can be opened for reading: a call the sandbox forbids, for its own test.
bool can_open(const std::string& path);

}  // namespace pdrchk
