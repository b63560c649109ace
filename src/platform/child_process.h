// A program run to its end as a child process: pdrlint's external extractors, for the archive
// formats its own reader does not read. No shell, no environment but a UTF-8 locale, standard
// input on the null device, one file handed over open (so the child reads the very file that
// was checked, never a name that may since lead elsewhere), its output read with a cap, a
// time limit, and limits that keep it from writing files or taking the machine.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdrchk {

class HeldFile;

// Where the child finds the handed file: its descriptor 3, by this name. Windows hands no
// descriptors: there an argument of this name becomes the file's own path, held under that
// name while the child runs, and the path in the child's errors becomes this name again.
inline constexpr int kHandedDescriptor = 3;
inline constexpr std::string_view kHandedFileName = "/dev/fd/3";

struct ChildRequest {
    std::string program;  // a full path, as find_program gives it
    std::vector<std::string> arguments;
    HeldFile* handed = nullptr;  // open as kHandedDescriptor in the child when given
    std::chrono::milliseconds time_limit{10'000};
    std::size_t most_output = 0;     // standard output kept; a child that writes more is ended
    std::size_t most_errors = 0;     // standard error kept; the rest is read and dropped
    std::uint64_t memory_bytes = 0;  // its address space
};

struct ChildOutcome {
    bool started = false;
    std::string start_failure;  // why it did not start, when it did not
    std::string output;
    std::string errors;
    bool flooded = false;    // it wrote more than most_output and was ended
    bool timed_out = false;  // it took more than time_limit and was ended
    bool exited = false;     // it exited, with `exit_status`
    int exit_status = 0;
    std::string signal;  // else the signal that ended it ("SIGKILL"), or empty
};

}  // namespace pdrchk
