// The archive reader's own side on Windows: its requests on standard input, each behind the
// value of the handle pdrlint duplicated into it (platform/windows_helper.cpp), its frames on
// standard output, and the limits it puts on itself. pdrlint has already put it in a job that
// ends it with pdrlint and allows it no second process; here it adds a job of its own for the
// memory and processor time limits (nested jobs: Windows 8 and later) and turns a crash into an
// exit with the exception's code, and abort() into one of its own, without an error box or a
// debugger.
#include "platform/windows_api.h"

#include <csignal>
#include <cstring>

#include "platform/helper_side.h"
#include "platform/windows_helper_codes.h"

namespace pdrchk {
namespace {

constexpr DWORD kMaxTransfer = 1U << 20U;
constexpr LONGLONG kTicksPerSecond = 10'000'000;  // the job's times are in 100 ns

// A handle pdrlint duplicated into this process for reading; every read names its offset.
class HandedFile final : public HeldFile {
  public:
    explicit HandedFile(HANDLE handle) : handle_(handle) {}
    ~HandedFile() override { ::CloseHandle(handle_); }
    HandedFile(const HandedFile&) = delete;
    HandedFile& operator=(const HandedFile&) = delete;

    void* native_handle() const override { return handle_; }
    bool lock(LockKind, std::chrono::milliseconds) override { return true; }
    std::optional<FileFacts> facts() override { return std::nullopt; }
    std::optional<std::size_t> read(std::span<char> buffer) override {
        const std::optional<DWORD> got = read_part(position_, buffer);
        if (got) {
            position_ += *got;
        }
        return got;
    }
    std::optional<std::uint64_t> size() override {
        LARGE_INTEGER length{};
        if (::GetFileType(handle_) != FILE_TYPE_DISK || !::GetFileSizeEx(handle_, &length)) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(length.QuadPart);
    }
    IoStatus read_at(std::uint64_t offset, std::span<char> buffer) override {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const std::optional<DWORD> got = read_part(offset + done, buffer.subspan(done));
            if (!got) {
                return IoStatus::failure("the file cannot be read");
            }
            if (*got == 0) {
                return IoStatus::failure("the file ends too soon");
            }
            done += *got;
        }
        return IoStatus::success();
    }
    IoStatus write_at(std::uint64_t, std::span<const char>) override { return refused(); }
    IoStatus truncate(std::uint64_t) override { return refused(); }
    IoStatus sync() override { return IoStatus::success(); }

  private:
    static IoStatus refused() { return IoStatus::failure("Access is denied"); }

    std::optional<DWORD> read_part(std::uint64_t offset, std::span<char> buffer) const {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32U);
        DWORD got = 0;
        const auto most = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), kMaxTransfer));
        if (!::ReadFile(handle_, buffer.data(), most, &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                return DWORD{0};
            }
            return std::nullopt;
        }
        return got;
    }

    HANDLE handle_;
    std::uint64_t position_ = 0;
};

bool read_exactly(HANDLE from, char* into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        DWORD got = 0;
        const auto part = static_cast<DWORD>(std::min<std::size_t>(count - done, kMaxTransfer));
        if (!::ReadFile(from, into + done, part, &got, nullptr) || got == 0) {
            return false;
        }
        done += got;
    }
    return true;
}

// A crash ends the reader at once with the exception's code, which pdrlint names.
LONG WINAPI end_with_exception_code(EXCEPTION_POINTERS* exception) {
    ::TerminateProcess(::GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void end_aborted(int /*signal*/) {
    ::TerminateProcess(::GetCurrentProcess(), kAbortedExitCode);
}

}  // namespace

void close_other_descriptors() {
    // Nothing else was inherited: pdrlint hands over only the two pipes.
}

std::optional<ParentMessage> receive_from_parent(std::size_t count) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    char value[kHandedValueBytes];
    ParentMessage message;
    message.bytes.resize(count);
    if (!read_exactly(input, value, sizeof(value)) ||
        !read_exactly(input, message.bytes.data(), count)) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    std::memcpy(&number, value, sizeof(number));
    if (number != 0) {
        message.file = std::make_unique<HandedFile>(
            reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number)));
    }
    return message;
}

bool send_to_parent(std::string_view bytes) {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
        DWORD put = 0;
        const auto part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kMaxTransfer));
        if (!::WriteFile(output, bytes.data(), part, &put, nullptr) || put == 0) {
            return false;
        }
        bytes.remove_prefix(put);
    }
    return true;
}

IoStatus enter_sandbox(const SandboxLimits& limits) {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter(end_with_exception_code);
    std::signal(SIGABRT, end_aborted);
    // The job is never closed: it lasts as long as the process.
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        return IoStatus::success();
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION memory{};
    memory.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY |
                                              JOB_OBJECT_LIMIT_ACTIVE_PROCESS |
                                              JOB_OBJECT_LIMIT_PROCESS_TIME;
    memory.BasicLimitInformation.ActiveProcessLimit = 1;
    memory.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
        static_cast<LONGLONG>(limits.cpu_seconds) * kTicksPerSecond;
    memory.ProcessMemoryLimit = static_cast<SIZE_T>(limits.address_space_bytes);
    // Where jobs do not nest or limits are not kept (Wine keeps none of memory), the reader
    // still runs, in pdrlint's job, and pdrlint's time limit still ends it.
    if (::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &memory,
                                  sizeof(memory))) {
        ::AssignProcessToJobObject(job, ::GetCurrentProcess());
    }
    return IoStatus::success();
}

void limit_processor_time(std::uint64_t /*seconds*/) {
    // pdrlint's wait ends a looping reader, and its job ends the reader with pdrlint.
}

bool can_open(const std::string& path) {
    const HANDLE opened =
        ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(opened);
    return true;
}

}  // namespace pdrchk
