#include "reader/test_modes.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/helper_side.h"

namespace pdrchk::lint {
namespace {

constexpr std::string_view kCommand = "PDRLINT-READER-TEST ";
constexpr std::size_t kBlock = 1024 * 1024;

// A store to an address that is never mapped: not null, so that a sanitized build crashes the
// same way rather than reporting a null pointer.
constexpr std::uintptr_t kUnmappedAddress = 16;

[[noreturn]] void crash() {
    // Read through a volatile, so that the compiler cannot see where it points.
    const volatile std::uintptr_t address = kUnmappedAddress;
    volatile int* nowhere = reinterpret_cast<volatile int*>(address);
    *nowhere = 1;
    __builtin_trap();
}

[[noreturn]] void loop() {
    volatile unsigned long turns = 0;
    for (;;) {
        turns = turns + 1;
    }
}

// Until the address space runs out: std::bad_alloc ends the reader as out of memory. The
// blocks are left untouched: the limit is on address space, and touching them costs time.
[[noreturn]] void allocate() {
    std::vector<std::unique_ptr<char[]>> held;
    for (;;) {
        held.emplace_back(new char[kBlock]);
    }
}

}  // namespace

bool run_test_mode(HeldFile& file, WalkSink& sink) {
    std::array<char, 64> first{};
    const std::optional<std::uint64_t> size = file.size();
    const std::size_t count = std::min<std::size_t>(first.size(), size.value_or(0));
    if (!file.read_at(0, std::span(first).first(count)).ok()) {
        return false;
    }
    const std::string_view start(first.data(), count);
    if (!start.starts_with(kCommand)) {
        return false;
    }
    const std::string_view word = start.substr(
        kCommand.size(), start.find_first_of("\r\n ", kCommand.size()) - kCommand.size());
    if (word == "crash") {
        crash();
    } else if (word == "loop") {
        loop();
    } else if (word == "allocate") {
        allocate();
    } else if (word == "abort") {
        std::abort();
    } else if (word == "open") {
        sink.end(true, 0,
                 can_open("/") ? "the sandbox let a file be opened"
                               : "the sandbox refused to open a file");
    } else if (word == "garbage") {
        sink.bytes("bytes outside any entry");
        sink.end(true, 0, "");
    } else {
        return false;
    }
    return true;
}

}  // namespace pdrchk::lint
