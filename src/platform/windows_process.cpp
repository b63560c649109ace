// External programs on Windows: started suspended without a shell, in a job of their own (one
// process, the memory limit, ended when its handle closes) with the restricted low-integrity
// token of the helpers, standard input on NUL and their output on two pipes read overlapped
// until they end, flood or run out of time; the pipes' ends are the only handles they inherit.
// Windows has no descriptor to hand over by a name: the child gets the handed file's own path
// instead, pinned while it runs by a handle that shares no deletion, so that the name can be
// neither renamed nor replaced, and checked to lead to the very file that pdrlint holds.
#include "platform/windows_process.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/system.h"
#include "platform/tool_search.h"
#include "platform/windows_helper_codes.h"
#include "platform/windows_start.h"

namespace pdrchk {
namespace {

constexpr DWORD kPipeBytes = 64 * 1024;
constexpr std::size_t kReadBlock = 64 * 1024;
// The severity bits of an NTSTATUS error: an exit code with both set is an exception's.
constexpr DWORD kErrorSeverity = 0xC0000000U;
// The prefix of a path in its long form, and the length below which a path needs none.
constexpr std::wstring_view kLongPrefix = LR"(\\?\)";
constexpr std::size_t kShortPathLength = MAX_PATH;
constexpr std::string_view kMovedFile = "the file no longer has the name it was opened by";

ChildOutcome not_started(std::string reason) {
    ChildOutcome outcome;
    outcome.start_failure = std::move(reason);
    return outcome;
}

std::string system_reason(DWORD error) {
    std::array<wchar_t, 512> text{};
    DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         0, text.data(), static_cast<DWORD>(text.size()), nullptr);
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' ||
                          text[length - 1] == L'.' || text[length - 1] == L' ')) {
        --length;
    }
    return length > 0 ? from_wide(std::wstring_view(text.data(), length))
                      : "error " + std::to_string(error);
}

std::optional<std::pair<DWORD, std::uint64_t>> identity_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    return std::pair{info.dwVolumeSerialNumber,
                     (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U) | info.nFileIndexLow};
}

// The path in the form every program takes: "C:\..." when it is short enough, else long.
std::wstring usual_form(std::wstring path) {
    const bool on_drive = path.size() > kLongPrefix.size() + 2 && path.starts_with(kLongPrefix) &&
                          path[kLongPrefix.size() + 1] == L':';
    if (on_drive && path.size() - kLongPrefix.size() < kShortPathLength) {
        path.erase(0, kLongPrefix.size());
    }
    return path;
}

// The handed file, reached by its path and held there for the child's run.
struct PinnedFile {
    Owned pin;
    std::string path;  // UTF-8, as the child's argument
    std::string failure;
};

PinnedFile pin_handed_file(HeldFile& handed) {
    PinnedFile pinned;
    auto* own = static_cast<HANDLE>(handed.native_handle());
    if (own == nullptr) {
        pinned.failure = "the file has no handle to hand over";
        return pinned;
    }
    const std::wstring path = final_path(own);
    if (path.empty()) {
        pinned.failure = system_reason(::GetLastError());
        return pinned;
    }
    // No FILE_SHARE_DELETE: while this handle is open nobody gets the deletion right that a
    // rename of the file, or of another file over its name, takes.
    pinned.pin = Owned(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pinned.pin.valid()) {
        pinned.failure = system_reason(::GetLastError());
        return pinned;
    }
    const auto held = identity_of(own);
    if (!held || held != identity_of(pinned.pin.get())) {
        pinned.pin.reset();
        pinned.failure = std::string(kMovedFile);
        return pinned;
    }
    pinned.path = from_wide(usual_form(path));
    return pinned;
}

// One of the child's output pipes: pdrlint's end, named so that it reads overlapped and a wait
// for it can end; one instance, first of its name, local only, its client made at once.
struct OutputPipe {
    Owned ours;
    Owned theirs;
};

bool make_output_pipe(OutputPipe& made, std::wstring_view which) {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const std::wstring name = LR"(\\.\pipe\pdrlint-extractor-)" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(::GetCurrentThreadId()) + L"-" +
                              std::to_wstring(now.QuadPart) + L"-" + std::wstring(which);
    made.ours = Owned(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
        kPipeBytes, 0, nullptr));
    if (!made.ours.valid()) {
        return false;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    made.theirs = Owned(
        ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr));
    return made.theirs.valid();
}

Owned null_input() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return Owned(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inheritable, OPEN_EXISTING, 0, nullptr));
}

// The child's whole environment: the system's folder, which some of the system's own
// libraries look for, and nothing of pdrlint's.
std::vector<wchar_t> child_environment() {
    std::array<wchar_t, MAX_PATH> root{};
    const DWORD length =
        ::GetEnvironmentVariableW(L"SystemRoot", root.data(), static_cast<DWORD>(root.size()));
    std::wstring block;
    if (length > 0 && length < root.size()) {
        block = L"SystemRoot=" + std::wstring(root.data(), length) + L'\0';
    }
    block += L'\0';
    block += L'\0';
    return {block.begin(), block.end()};
}

// The system's folder as the child's working folder: never the scanned one, whose files a
// program might load or open by a relative name.
std::wstring system_folder() {
    std::array<wchar_t, MAX_PATH> folder{};
    const UINT length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    return length > 0 && length < folder.size() ? std::wstring(folder.data(), length)
                                                : std::wstring();
}

std::chrono::steady_clock::time_point deadline_after(std::chrono::milliseconds limit) {
    return std::chrono::steady_clock::now() + limit;
}

DWORD milliseconds_left(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(
        left.count(), 0, std::numeric_limits<DWORD>::max() - 1));
}

// One pipe being read: a read is in flight on it until it completes or the pipe closes.
struct Reading {
    HANDLE pipe = nullptr;
    Owned arrived{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED overlapped{};
    std::array<char, kReadBlock> block{};
    bool pending = false;
    bool open = true;

    void start() {
        overlapped = OVERLAPPED{};
        overlapped.hEvent = arrived.get();
        ::ResetEvent(arrived.get());
        if (!::ReadFile(pipe, block.data(), static_cast<DWORD>(block.size()), nullptr,
                        &overlapped) &&
            ::GetLastError() != ERROR_IO_PENDING) {
            open = false;
            return;
        }
        pending = true;
    }
    // The bytes of the read that completed; 0 when the pipe closed instead.
    DWORD finish() {
        pending = false;
        DWORD got = 0;
        if (!::GetOverlappedResult(pipe, &overlapped, &got, FALSE) || got == 0) {
            open = false;
            return 0;
        }
        return got;
    }
    // A read still in flight is cancelled and waited for: its buffer and its OVERLAPPED must
    // outlive it.
    void abandon() {
        if (pending) {
            ::CancelIoEx(pipe, &overlapped);
            DWORD ignored = 0;
            ::GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
            pending = false;
        }
    }
};

// Reads the child's output and errors until both close, the output outgrows its cap or the
// deadline passes.
void read_until_closed(ChildOutcome& outcome, const ChildRequest& request, HANDLE output,
                       HANDLE errors, std::chrono::steady_clock::time_point deadline) {
    std::array<Reading, 2> streams;
    streams[0].pipe = output;
    streams[1].pipe = errors;
    for (;;) {
        std::vector<HANDLE> events;
        std::vector<std::size_t> which;
        for (std::size_t n = 0; n < streams.size(); ++n) {
            if (streams[n].open && !streams[n].pending) {
                streams[n].start();
            }
            if (streams[n].pending) {
                events.push_back(streams[n].arrived.get());
                which.push_back(n);
            }
        }
        if (events.empty()) {
            break;
        }
        const DWORD woken = ::WaitForMultipleObjects(
            static_cast<DWORD>(events.size()), events.data(), FALSE, milliseconds_left(deadline));
        if (woken == WAIT_TIMEOUT || woken >= WAIT_OBJECT_0 + events.size()) {
            outcome.timed_out = woken == WAIT_TIMEOUT;
            break;
        }
        const std::size_t n = which[woken - WAIT_OBJECT_0];
        const DWORD got = streams[n].finish();
        std::string& kept = n == 0 ? outcome.output : outcome.errors;
        const std::size_t most = n == 0 ? request.most_output : request.most_errors;
        const std::size_t room = most - std::min(most, kept.size());
        kept.append(streams[n].block.data(), std::min<std::size_t>(got, room));
        if (n == 0 && got > room) {
            outcome.flooded = true;
            break;
        }
    }
    for (Reading& stream : streams) {
        stream.abandon();
    }
}

std::string exception_text(DWORD code) {
    std::array<char, 16> hex{};
    std::snprintf(hex.data(), hex.size(), "0x%08lX", static_cast<unsigned long>(code));
    return std::string("exception ") + hex.data();
}

// Waits for the child, ending its job when it is still running at the deadline or must end
// now, and tells how it ended.
void reap(ChildOutcome& outcome, HANDLE process, HANDLE job, bool end_now,
          std::chrono::steady_clock::time_point deadline) {
    const DWORD wait = end_now ? 0 : milliseconds_left(deadline);
    bool killed = false;
    if (::WaitForSingleObject(process, wait) != WAIT_OBJECT_0) {
        outcome.timed_out = outcome.timed_out || !end_now;
        ::TerminateJobObject(job, kKilledExitCode);
        ::WaitForSingleObject(process, INFINITE);
        killed = true;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    const std::string_view exception = exception_name(code);
    if (killed && code == kKilledExitCode) {
        outcome.signal = "SIGKILL";
    } else if (!exception.empty()) {
        outcome.signal = std::string(exception);
    } else if ((code & kErrorSeverity) == kErrorSeverity) {
        outcome.signal = exception_text(code);
    } else {
        outcome.exited = true;
        outcome.exit_status = static_cast<int>(code);
    }
}

// The child's errors name the handed file as the POSIX systems' children do, so that what is
// said of it reads the same everywhere.
void name_handed_file_as_elsewhere(std::string& errors, const std::string& path) {
    for (std::size_t at = 0; !path.empty() && (at = errors.find(path, at)) != std::string::npos;
         at += kHandedFileName.size()) {
        errors.replace(at, path.size(), kHandedFileName);
    }
}

}  // namespace

ChildOutcome run_windows_child(const ChildRequest& request) {
    PinnedFile pinned;
    if (request.handed != nullptr) {
        pinned = pin_handed_file(*request.handed);
        if (!pinned.pin.valid()) {
            return not_started(pinned.failure);
        }
    }
    std::vector<std::string> arguments = request.arguments;
    for (std::string& argument : arguments) {
        if (argument == kHandedFileName && request.handed != nullptr) {
            argument = pinned.path;
        }
    }
    OutputPipe output;
    OutputPipe errors;
    const Owned input = null_input();
    Owned job = limited_job(request.memory_bytes);
    if (!make_output_pipe(output, L"out") || !make_output_pipe(errors, L"err") || !input.valid() ||
        !job.valid()) {
        return not_started(system_reason(::GetLastError()));
    }
    const std::wstring program = to_wide(request.program);
    std::wstring line = command_line(program, arguments);
    const InheritedHandles inherited({input.get(), output.theirs.get(), errors.theirs.get()});
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = output.theirs.get();
    startup.StartupInfo.hStdError = errors.theirs.get();
    startup.lpAttributeList = inherited.list();
    const Owned token = restricted_token();
    PROCESS_INFORMATION started{};
    std::vector<wchar_t> environment = child_environment();
    const std::wstring folder = system_folder();
    const auto deadline = deadline_after(request.time_limit);
    if (inherited.list() == nullptr ||
        !create_suspended(program, line, token.get(), environment.data(),
                          folder.empty() ? nullptr : folder.c_str(), startup, started)) {
        return not_started(system_reason(::GetLastError()));
    }
    const Owned process(started.hProcess);
    const Owned thread(started.hThread);
    if (!::AssignProcessToJobObject(job.get(), process.get())) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(process.get(), kKilledExitCode);
        ::WaitForSingleObject(process.get(), INFINITE);
        return not_started(system_reason(error));
    }
    ::ResumeThread(thread.get());
    output.theirs.reset();
    errors.theirs.reset();
    ChildOutcome outcome;
    outcome.started = true;
    read_until_closed(outcome, request, output.ours.get(), errors.ours.get(), deadline);
    reap(outcome, process.get(), job.get(), outcome.flooded || outcome.timed_out, deadline);
    name_handed_file_as_elsewhere(outcome.errors, pinned.path);
    return outcome;
}

std::string find_windows_program(const std::string& name, const std::string& own_folder) {
    const DWORD length = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring value(length, L'\0');
    const DWORD written = length > 0 ? ::GetEnvironmentVariableW(L"PATH", value.data(), length) : 0;
    value.resize(written < length ? written : 0);
    const std::string path_list = from_wide(value);
    const ToolSearch search{path_list, ';', "\\/", own_folder};
    return find_tool(name, search, [](const std::string& candidate) {
        const DWORD attributes = ::GetFileAttributesW(to_wide(candidate).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    });
}

}  // namespace pdrchk
