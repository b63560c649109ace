// pdrlint-reader: reads the archives pdrlint hands it, one at a time, in a sandbox. It opens
// nothing by name: each archive comes as a descriptor over its socket (descriptor 3), and the
// answer goes back over it (intake/reader_protocol.h). A crash, a loop or a flood of memory in
// libarchive costs pdrlint one archive's row, not the run.
//
//   pdrlint-reader --memory BYTES --cpu-seconds SECONDS
//
// BYTES of address space; SECONDS of processor time for each archive (pdrlint's timeout), and
// kArchivesPerReader times that for the whole process.
#include <charconv>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "intake/reader_protocol.h"
#include "platform/helper_side.h"
#include "reader/archive_walk.h"
#include "reader/frame_sink.h"
#include "reader/test_modes.h"

namespace {

using namespace pdrchk;
using namespace pdrchk::lint;

// Frames are sent once this many bytes are gathered, and at the end of each archive.
constexpr std::size_t kSendBytes = 256 * 1024;
constexpr std::size_t kRequestBytes = kFrameHeaderBytes + 8;

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<SandboxLimits> limits_of(int argc, char** argv) {
    if (argc != 5 || std::string_view(argv[1]) != "--memory" ||
        std::string_view(argv[3]) != "--cpu-seconds") {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> memory = number(argv[2]);
    const std::optional<std::uint64_t> cpu = number(argv[4]);
    if (!memory || !cpu) {
        return std::nullopt;
    }
    return SandboxLimits{*memory, *cpu};
}

// Processor time for one archive: a little over pdrlint's wait, which normally ends it first.
std::uint64_t seconds_for_one(const SandboxLimits& limits) {
    return limits.cpu_seconds + 1;
}

// A sink that sends as it goes, so that a description's bytes are never all held.
class SendingSink final : public WalkSink {
  public:
    void description(std::string_view container, std::string_view name) override {
        frames_.description(container, name);
        send_some();
    }
    void bytes(std::string_view chunk) override {
        frames_.bytes(chunk);
        send_some();
    }
    void entry_end(bool capped, std::string_view fault) override {
        frames_.entry_end(capped, fault);
        send_some();
    }
    void name(std::string_view name) override {
        frames_.name(name);
        send_some();
    }
    void end(bool is_archive, std::uint64_t unread, std::string_view fault) override {
        frames_.end(is_archive, unread, fault);
    }

    // Sends the rest, the end frame last; false when pdrlint has gone.
    bool finish() {
        frames_.pending() += frames_.end_frame();
        return send_all();
    }
    bool gone() const { return gone_; }

  private:
    void send_some() {
        if (frames_.pending().size() >= kSendBytes) {
            send_all();
        }
    }
    bool send_all() {
        gone_ = gone_ || !send_to_parent(frames_.pending());
        frames_.pending().clear();
        return !gone_;
    }

    FrameSink frames_;
    bool gone_ = false;
};

// Reads archives until pdrlint closes the socket; the exit status tells pdrlint why it ended.
int serve(const SandboxLimits& limits) {
    for (;;) {
        const std::optional<ParentMessage> request = receive_from_parent(kRequestBytes);
        if (!request) {
            return 0;
        }
        const FrameHeader header = read_header(request->bytes);
        if (header.kind != static_cast<std::uint8_t>(FrameKind::request) || header.length != 8 ||
            !request->file) {
            return kReaderExitUsage;
        }
        const std::uint64_t budget = get_u64(std::string_view(request->bytes).substr(5));
        SendingSink sink;
        limit_processor_time(seconds_for_one(limits));
        if (!run_test_mode(*request->file, sink) &&
            walk_archive(*request->file, budget, sink).out_of_memory) {
            return kReaderExitOutOfMemory;
        }
        limit_processor_time(0);
        if (!sink.finish()) {
            return 0;
        }
    }
}

}  // namespace

#if PDRCHK_SANITIZED
// A sanitized reader must end as the real one does: memory that runs out is std::bad_alloc, a
// crash is its signal, and no leak check runs at the end (it needs calls the sandbox forbids).
constexpr const char* kSanitizerOptions =
    "allocator_may_return_null=1:detect_leaks=0:handle_segv=0:handle_abort=0:"
    "handle_sigill=0:handle_sigbus=0:handle_sigfpe=0";
extern "C" const char* __asan_default_options() {
    return kSanitizerOptions;
}
extern "C" const char* __tsan_default_options() {
    return kSanitizerOptions;
}
#endif

int main(int argc, char** argv) {
    const std::optional<SandboxLimits> limits = limits_of(argc, argv);
    if (!limits) {
        return kReaderExitUsage;
    }
    close_other_descriptors();
    // What needs files is made before the sandbox forbids opening them.
    read_names_in_utf8();
    SandboxLimits whole = *limits;
    whole.cpu_seconds = (limits->cpu_seconds + 1) * (kArchivesPerReader + 1);
    if (!enter_sandbox(whole).ok()) {
        return kReaderExitUsage;
    }
    try {
        return serve(*limits);
    } catch (const std::bad_alloc&) {
        return kReaderExitOutOfMemory;
    }
}
