// What both sides of a Windows helper agree on: the handed handle's value in front of each of
// the parent's messages, the exit code of a helper that pdrlint kills, and the names of the
// exceptions that end a crashed one (its exit code is the exception's code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pdrchk {

inline constexpr std::size_t kHandedValueBytes = 8;
inline constexpr std::uint32_t kKilledExitCode = 0xDEADU;
// abort() exits with 3 on Windows, which the reader's own exit statuses already use: the
// reader ends with this code instead (the system's STATUS_FATAL_APP_EXIT).
inline constexpr std::uint32_t kAbortedExitCode = 0x40000015U;

struct ExceptionName {
    std::uint32_t code;
    std::string_view name;
};

inline constexpr ExceptionName kExceptionNames[] = {
    {0xC0000005U, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC00000FDU, "EXCEPTION_STACK_OVERFLOW"},
    {0xC000001DU, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000094U, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000409U, "STATUS_STACK_BUFFER_OVERRUN"},
    {0xC0000017U, "STATUS_NO_MEMORY"},
    {0x80000003U, "EXCEPTION_BREAKPOINT"},
    {kAbortedExitCode, "SIGABRT"},
    // How a job ends a process past its processor time (ERROR_NOT_ENOUGH_QUOTA), named as the
    // signal that does it on Linux.
    {1816U, "SIGXCPU"},
};

// The exception's name, or empty for an ordinary exit code.
constexpr std::string_view exception_name(std::uint32_t code) {
    for (const ExceptionName& known : kExceptionNames) {
        if (known.code == code) {
            return known.name;
        }
    }
    return {};
}

}  // namespace pdrchk
