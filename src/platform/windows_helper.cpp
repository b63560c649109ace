// Helpers on Windows: started suspended in a job object of their own (killed when the job's
// handle closes, one process, no desktop), with a restricted low-integrity token where the
// system grants one, on two pipes that become the helper's standard input and output (the
// frames' one named, to be read overlapped, so that a wait for it ends). A file
// is handed over by duplicating its handle, read-only, into the helper and sending the value
// in front of the request; each message of the parent starts with that value (0 for none).
#include "platform/windows_helper.h"

#include "platform/windows_api.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/windows_helper_codes.h"
#include "platform/windows_start.h"

namespace pdrchk {
namespace {

constexpr std::chrono::milliseconds kGoingWait{2000};  // for a helper told to go
// How long the frames of a helper that has ended may take to be read.
constexpr DWORD kLastWordsMs = 100;
constexpr DWORD kPipeBytes = 256 * 1024;

// Windows runs only a program named with its extension.
std::wstring program_file(const std::string& program) {
    std::wstring wide = to_wide(program);
    const std::size_t dot = wide.find_last_of(L".\\/");
    if (dot == std::wstring::npos || wide[dot] != L'.') {
        wide += L".exe";
    }
    return wide;
}

HelperEnding ending_of(DWORD code) {
    HelperEnding ending;
    const std::string_view exception = exception_name(code);
    if (!exception.empty()) {
        ending.signal = std::string(exception);
    } else {
        ending.exited = true;
        ending.exit_status = static_cast<int>(code);
    }
    return ending;
}

class WindowsHelper final : public Helper {
  public:
    WindowsHelper(Owned process, Owned job, Owned requests, Owned frames)
        : process_(std::move(process)),
          job_(std::move(job)),
          requests_(std::move(requests)),
          frames_(std::move(frames)) {}
    ~WindowsHelper() override {
        if (process_.valid()) {
            end(true);
        }
    }

    IoStatus send(std::span<const char> bytes, HeldFile* file) override {
        HANDLE handed = nullptr;
        if (file != nullptr) {
            auto* own = static_cast<HANDLE>(file->native_handle());
            if (own == nullptr) {
                return IoStatus::failure("the file has no handle to hand over");
            }
            if (!::DuplicateHandle(::GetCurrentProcess(), own, process_.get(), &handed,
                                   FILE_GENERIC_READ, FALSE, 0)) {
                return IoStatus::failure("the file's handle cannot be handed over");
            }
        }
        std::array<char, kHandedValueBytes> value{};
        const auto number = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handed));
        std::memcpy(value.data(), &number, value.size());
        if (!write_all(value) || !write_all(bytes)) {
            return IoStatus::failure("the archive reader has gone");
        }
        return IoStatus::success();
    }

    // One overlapped read, waited for together with the helper's end; a read still pending
    // when the wait runs out is cancelled, and what it got before the cancel is kept.
    Received receive(std::span<char> buffer, std::chrono::milliseconds wait) override {
        OVERLAPPED reading{};
        reading.hEvent = arrived_.get();
        ::ResetEvent(arrived_.get());
        const auto most = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), kPipeBytes));
        if (!::ReadFile(frames_.get(), buffer.data(), most, nullptr, &reading) &&
            ::GetLastError() != ERROR_IO_PENDING) {
            return ended_read(::GetLastError());
        }
        const std::array<HANDLE, 2> events{arrived_.get(), process_.get()};
        const DWORD woken = ::WaitForMultipleObjects(static_cast<DWORD>(events.size()),
                                                     events.data(), FALSE, milliseconds(wait));
        if (woken == WAIT_OBJECT_0 + 1) {
            // What the helper wrote before it ended is in the pipe already.
            ::WaitForSingleObject(arrived_.get(), kLastWordsMs);
        }
        if (woken != WAIT_OBJECT_0) {
            ::CancelIoEx(frames_.get(), &reading);
        }
        DWORD got = 0;
        if (::GetOverlappedResult(frames_.get(), &reading, &got, TRUE) && got > 0) {
            return {Received::State::data, got};
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_OPERATION_ABORTED) {
            return {
                woken == WAIT_OBJECT_0 + 1 ? Received::State::closed : Received::State::timed_out,
                0};
        }
        return ended_read(error);
    }

    HelperEnding end(bool kill) override {
        requests_.reset();
        if (!process_.valid()) {
            return {};
        }
        const auto patience = kill ? DWORD{0} : static_cast<DWORD>(kGoingWait.count());
        if (::WaitForSingleObject(process_.get(), patience) != WAIT_OBJECT_0) {
            ::TerminateProcess(process_.get(), kKilledExitCode);
            ::WaitForSingleObject(process_.get(), INFINITE);
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process_.get(), &code);
        process_.reset();
        frames_.reset();
        job_.reset();
        if (code == kKilledExitCode) {
            return {false, 0, "SIGKILL"};
        }
        return ending_of(code);
    }

  private:
    static Received ended_read(DWORD error) {
        return {error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED
                    ? Received::State::closed
                    : Received::State::failed,
                0};
    }

    static DWORD milliseconds(std::chrono::milliseconds wait) {
        return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(
            wait.count(), 0, std::numeric_limits<DWORD>::max() - 1));
    }

    bool write_all(std::span<const char> bytes) {
        while (!bytes.empty()) {
            DWORD put = 0;
            const auto part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kPipeBytes));
            if (!requests_.valid() ||
                !::WriteFile(requests_.get(), bytes.data(), part, &put, nullptr)) {
                return false;
            }
            bytes = bytes.subspan(put);
        }
        return true;
    }

    Owned process_;
    Owned job_;
    Owned requests_;  // pdrlint's end of the helper's standard input
    Owned frames_;    // pdrlint's end of the helper's standard output, read overlapped
    Owned arrived_{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// The requests' pipe: anonymous, its end for the helper alone inheritable.
bool make_request_pipe(Owned& helper_end, Owned& parent_end) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreatePipe(helper_end.out(), parent_end.out(), &inheritable, kPipeBytes) &&
           ::SetHandleInformation(parent_end.get(), HANDLE_FLAG_INHERIT, 0);
}

// The frames' pipe: named, since only a named pipe reads overlapped, so that a wait for it can
// end. One instance, first of its name, local only, and its one client is this process, at
// once: no other process can take its place.
bool make_frame_pipe(Owned& parent_end, Owned& helper_end) {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const std::wstring name =
        LR"(\\.\pipe\pdrlint-reader-)" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
        std::to_wstring(::GetCurrentThreadId()) + L"-" + std::to_wstring(now.QuadPart);
    parent_end = Owned(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
        kPipeBytes, 0, nullptr));
    if (!parent_end.valid()) {
        return false;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    helper_end = Owned(
        ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr));
    return helper_end.valid();
}

}  // namespace

std::unique_ptr<Helper> start_windows_helper(const std::string& program,
                                             const std::vector<std::string>& arguments) {
    const std::wstring file = program_file(program);
    if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return nullptr;
    }
    Owned job = limited_job(0);
    Owned helper_in;
    Owned requests;
    Owned frames;
    Owned helper_out;
    if (!job.valid() || !make_request_pipe(helper_in, requests) ||
        !make_frame_pipe(frames, helper_out)) {
        return nullptr;
    }
    const InheritedHandles inherited({helper_in.get(), helper_out.get()});
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = helper_in.get();
    startup.StartupInfo.hStdOutput = helper_out.get();
    startup.StartupInfo.hStdError = nullptr;
    startup.lpAttributeList = inherited.list();
    std::wstring line = command_line(file, arguments);
    const Owned token = restricted_token();
    PROCESS_INFORMATION started{};
    std::array<wchar_t, 2> no_environment{L'\0', L'\0'};
    if (!create_suspended(file, line, token.get(), no_environment.data(), nullptr, startup,
                          started)) {
        return nullptr;
    }
    Owned process(started.hProcess);
    const Owned thread(started.hThread);
    if (!::AssignProcessToJobObject(job.get(), process.get())) {
        ::TerminateProcess(process.get(), kKilledExitCode);
        return nullptr;
    }
    ::ResumeThread(thread.get());
    return std::make_unique<WindowsHelper>(std::move(process), std::move(job), std::move(requests),
                                           std::move(frames));
}

}  // namespace pdrchk
