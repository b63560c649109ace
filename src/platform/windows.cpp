// The System on Windows. Paths are held as UTF-8 inside the program and passed to the wide
// character API, so folders with any name are found; standard output is converted to UTF-16
// only when it is a console, and goes out byte for byte to a file or a pipe.
#include "platform/native.h"
#include "platform/path_folder.h"
#include "platform/windows_helper.h"
#include "platform/windows_process.h"
#include "platform/windows_text.h"

#include "platform/windows_api.h"
#include "platform/windows_handle.h"

// Needs the types of windows.h.
#include <shellapi.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace pdrchk {
namespace {

// Reported when the system does not say: a version that every version test admits.
constexpr std::uint16_t kUnknownVersion = 1000;
// How long a run sleeps between two tries for a lock that another process holds.
constexpr std::chrono::milliseconds kLockPoll{20};
// The largest piece that one ReadFile, WriteFile or WriteConsoleW call is given.
constexpr std::size_t kMaxTransfer = 1U << 30U;
constexpr std::size_t kMaxConsoleChunk = 8192;
// Names tried for a stamped copy before the folder is taken to refuse new files.
constexpr int kCopyNameTries = 100;
constexpr std::string_view kReasonReadOnlyRun = "it was opened for reading only";
constexpr std::size_t kStdinBlock = 16 * 1024;
// The attributes that SetFileAttributesW accepts.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Frees what the system allocated with LocalAlloc for the caller.
struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// Every system error becomes a status here: the system's own words for it, without the line
// end and full stop it ends with.
IoStatus windows_status(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreer> owned(text);
    std::string reason = length > 0 ? from_wide(std::wstring_view(text, length))
                                    : "Windows error " + std::to_string(error);
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                               reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    return IoStatus::failure(reason);
}

IoStatus last_error_status() {
    return windows_status(::GetLastError());
}

// Errors that mean "not for writing" rather than "not at all".
bool refuses_writing_only(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_WRITE_PROTECT;
}

// Owns a folder search.
class ScopedFind {
  public:
    explicit ScopedFind(HANDLE search) : search_(search) {}
    ScopedFind(const ScopedFind&) = delete;
    ScopedFind& operator=(const ScopedFind&) = delete;
    ~ScopedFind() {
        if (valid()) {
            ::FindClose(search_);
        }
    }
    bool valid() const { return search_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return search_; }

  private:
    HANDLE search_;
};

std::optional<BY_HANDLE_FILE_INFORMATION> information_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    return info;
}

FileId id_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U) | info.nFileIndexLow};
}

// Opens an existing file, links followed, and keeps it only when it is a disk file that is not
// a folder, so that a pipe or a device of that name never stalls the run. `error` says why not.
// All sharing is granted: other programs may go on reading the file, and the stamped copy may
// be renamed over it while it is held.
Owned open_disk_file(const std::string& path, DWORD access, DWORD& error) {
    Owned handle(::CreateFileW(to_wide(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) {
        error = ::GetLastError();
        return {};
    }
    ::SetLastError(NO_ERROR);
    const DWORD type = ::GetFileType(handle.get());
    if (type != FILE_TYPE_DISK) {
        // Only an unknown type comes with an error of its own, when the query itself failed.
        const DWORD why = type == FILE_TYPE_UNKNOWN ? ::GetLastError() : NO_ERROR;
        error = why != NO_ERROR ? why : ERROR_BAD_FILE_TYPE;
        return {};
    }
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = information_of(handle.get());
    if (!info) {
        error = ::GetLastError();
        return {};
    }
    if ((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = ERROR_BAD_FILE_TYPE;
        return {};
    }
    return handle;
}

OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32U);
    return overlapped;
}

DWORD transfer_size(std::size_t remaining) {
    return static_cast<DWORD>(std::min(remaining, kMaxTransfer));
}

// Writes all of `bytes`, at `offset` when given, else at the handle's position.
IoStatus write_all(HANDLE handle, std::span<const char> bytes, const std::uint64_t* offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED overlapped = at_offset(offset != nullptr ? *offset + done : 0);
        DWORD put = 0;
        if (!::WriteFile(handle, bytes.data() + done, transfer_size(bytes.size() - done), &put,
                         offset != nullptr ? &overlapped : nullptr)) {
            return last_error_status();
        }
        if (put == 0) {
            return windows_status(ERROR_DISK_FULL);
        }
        done += put;
    }
    return IoStatus::success();
}

IoStatus flush(HANDLE handle) {
    if (!::FlushFileBuffers(handle)) {
        return last_error_status();
    }
    return IoStatus::success();
}

// Every read and write names its offset, so the handle's own position never matters: a
// ReadFile with an offset on a synchronous handle moves it.
class WindowsHeldFile final : public HeldFile {
  public:
    WindowsHeldFile(Owned handle, bool writable)
        : handle_(std::move(handle)), writable_(writable) {}
    ~WindowsHeldFile() override { unlock(); }

    HANDLE handle() const { return handle_.get(); }
    void* native_handle() const override { return handle_.get(); }

    // Windows locks are mandatory, not advisory: while the whole file is locked exclusively,
    // only this handle reads and writes it; a shared lock keeps everybody from writing.
    bool lock(LockKind kind, std::chrono::milliseconds wait) override {
        unlock();
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY |
                            (kind == LockKind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0U);
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            OVERLAPPED whole = at_offset(0);
            if (::LockFileEx(handle_.get(), flags, 0, MAXDWORD, MAXDWORD, &whole)) {
                locked_ = true;
                return true;
            }
            const DWORD error = ::GetLastError();
            if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
                return true;  // a file system without locks: the byte check still guards
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(kLockPoll);
        }
    }

    std::optional<FileFacts> facts() override {
        const std::optional<BY_HANDLE_FILE_INFORMATION> info = information_of(handle_.get());
        if (!info) {
            return std::nullopt;
        }
        return FileFacts{id_of(*info), info->nNumberOfLinks,
                         (info->dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0};
    }

    std::optional<std::size_t> read(std::span<char> buffer) override {
        OVERLAPPED overlapped = at_offset(read_position_);
        DWORD got = 0;
        if (!::ReadFile(handle_.get(), buffer.data(), transfer_size(buffer.size()), &got,
                        &overlapped)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                return 0;
            }
            return std::nullopt;
        }
        read_position_ += got;
        return got;
    }

    std::optional<std::uint64_t> size() override {
        LARGE_INTEGER length{};
        if (!::GetFileSizeEx(handle_.get(), &length)) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(length.QuadPart);
    }

    IoStatus read_at(std::uint64_t offset, std::span<char> buffer) override {
        std::size_t done = 0;
        while (done < buffer.size()) {
            OVERLAPPED overlapped = at_offset(offset + done);
            DWORD got = 0;
            if (!::ReadFile(handle_.get(), buffer.data() + done,
                            transfer_size(buffer.size() - done), &got, &overlapped)) {
                if (::GetLastError() != ERROR_HANDLE_EOF) {
                    return last_error_status();
                }
                got = 0;
            }
            if (got == 0) {
                return IoStatus::failure("unexpected end of file");
            }
            done += got;
        }
        return IoStatus::success();
    }

    IoStatus write_at(std::uint64_t offset, std::span<const char> bytes) override {
        return write_all(handle_.get(), bytes, &offset);
    }

    IoStatus truncate(std::uint64_t length) override {
        LARGE_INTEGER position{};
        position.QuadPart = static_cast<LONGLONG>(length);
        if (!::SetFilePointerEx(handle_.get(), position, nullptr, FILE_BEGIN) ||
            !::SetEndOfFile(handle_.get())) {
            return last_error_status();
        }
        return IoStatus::success();
    }

    IoStatus sync() override { return flush(handle_.get()); }

    OpenedReplacement start_replacement() override;

  private:
    // Closing a handle frees its locks only when the system gets round to it; another run may
    // be waiting.
    void unlock() {
        if (locked_) {
            OVERLAPPED whole = at_offset(0);
            ::UnlockFileEx(handle_.get(), 0, MAXDWORD, MAXDWORD, &whole);
            locked_ = false;
        }
    }

    Owned handle_;
    bool writable_;
    std::uint64_t read_position_ = 0;
    bool locked_ = false;
};

BOOL WINAPI ignore_break(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// Ignores Ctrl-C and Ctrl-Break while a replacement exists, so that an interrupted run still
// removes or renames its copy. (Closing the console or killing the process cannot be held
// back; they may leave the copy, never a damaged original.)
class HeldBackBreaks {
  public:
    HeldBackBreaks() : installed_(::SetConsoleCtrlHandler(ignore_break, TRUE) != FALSE) {}
    HeldBackBreaks(const HeldBackBreaks&) = delete;
    HeldBackBreaks& operator=(const HeldBackBreaks&) = delete;
    ~HeldBackBreaks() {
        if (installed_) {
            ::SetConsoleCtrlHandler(ignore_break, FALSE);
        }
    }

  private:
    bool installed_;
};

// A stamped copy beside the target, renamed over it by ReplaceFileW, which gives the copy the
// original's security descriptor (owner included) and creation time and works while the
// original is held open. So the copy never has to be given an owner: cannot_keep_owner does
// not arise on Windows.

// Makes a new hidden file named `stem` and a number, trying the next number while the name is
// taken; gives its name and handle, or the system's error.
DWORD create_hidden_file(const std::wstring& stem, std::wstring& path, Owned& handle) {
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kCopyNameTries; ++attempt) {
        std::wstring name = stem + std::to_wstring(attempt);
        Owned created(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (created.valid()) {
            path = std::move(name);
            handle = std::move(created);
            return NO_ERROR;
        }
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return error;
        }
    }
    return error;
}

class WindowsReplacement final : public Replacement {
  public:
    WindowsReplacement(std::wstring target_path, DWORD original_attributes)
        : target_path_(std::move(target_path)), original_attributes_(original_attributes) {}
    ~WindowsReplacement() override {
        copy_.reset();
        if (!copy_path_.empty() && !committed_ && !keep_copy_) {
            ::SetFileAttributesW(copy_path_.c_str(), FILE_ATTRIBUTE_NORMAL);  // may be read-only
            ::DeleteFileW(copy_path_.c_str());
        }
    }

    // Makes the copy, a hidden file beside the target; the error when the folder refuses it.
    // Not FILE_ATTRIBUTE_TEMPORARY: that asks the system to hold the data back from the disk.
    DWORD create() {
        const std::size_t slash = target_path_.find_last_of(L'\\');
        const std::wstring stem = target_path_.substr(0, slash + 1) + L"." +
                                  target_path_.substr(slash + 1) + L".stamp-" +
                                  std::to_wstring(::GetCurrentProcessId()) + L"-";
        return create_hidden_file(stem, copy_path_, copy_);
    }

    IoStatus append(std::span<const char> bytes) override {
        return write_all(copy_.get(), bytes, nullptr);
    }

    IoStatus sync() override { return flush(copy_.get()); }

    IoStatus commit() override {
        copy_.reset();  // ReplaceFileW opens the copy without sharing
        // The stamped file must not stay hidden, and not every ReplaceFileW carries the
        // original's attributes over (Wine's does not).
        ::SetFileAttributesW(copy_path_.c_str(), original_attributes_ != 0 ? original_attributes_
                                                                           : FILE_ATTRIBUTE_NORMAL);
        if (::ReplaceFileW(target_path_.c_str(), copy_path_.c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            committed_ = true;
            return IoStatus::success();
        }
        const DWORD replace_error = ::GetLastError();
        // Else a rename that replaces, for a file system where ReplaceFileW fails. Windows and
        // Wine refuse it too while any handle is open on the target, this run's own included;
        // where it is allowed, the copy keeps the security descriptor its folder gave it.
        if (::MoveFileExW(copy_path_.c_str(), target_path_.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            committed_ = true;
            return IoStatus::success();
        }
        const DWORD move_error = ::GetLastError();
        if (replace_error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
            // ReplaceFileW took the original's name away and the copy is now the only whole
            // file: it stays.
            keep_copy_ = true;
        }
        const bool replace_unsupported = replace_error == ERROR_CALL_NOT_IMPLEMENTED ||
                                         replace_error == ERROR_NOT_SUPPORTED ||
                                         replace_error == ERROR_INVALID_FUNCTION;
        return windows_status(replace_unsupported ? move_error : replace_error);
    }

    // Windows has no call that flushes a folder: NTFS journals the rename itself, and the
    // fallback rename was asked to write through (MOVEFILE_WRITE_THROUGH).
    IoStatus sync_folder() override { return IoStatus::success(); }

  private:
    HeldBackBreaks held_back_;  // first in, last out: covers the copy's whole life
    std::wstring target_path_;
    DWORD original_attributes_;
    std::wstring copy_path_;
    Owned copy_;
    bool committed_ = false;
    bool keep_copy_ = false;
};

// The hidden new files (reports) that Ctrl-C or Ctrl-Break must remove before the run ends. The
// system calls a console handler on a thread of its own, with no context, so the table is the
// process's; its lock also covers each rename, so a break waits for one that has begun.
class PendingRemovals {
  public:
    static PendingRemovals& table() {
        static PendingRemovals removals;
        return removals;
    }

    void add(const std::wstring& path) {
        const std::lock_guard<std::mutex> held(mutex_);
        if (!installed_) {
            installed_ = ::SetConsoleCtrlHandler(remove_on_break, TRUE) != FALSE;
        }
        paths_.insert(path);
    }
    void remove(const std::wstring& path) {
        const std::lock_guard<std::mutex> held(mutex_);
        paths_.erase(path);
    }
    // Runs `rename` with no break able to come between it and the path's removal from the table.
    BOOL renamed(const std::wstring& path, const std::function<BOOL()>& rename) {
        const std::lock_guard<std::mutex> held(mutex_);
        const BOOL done = rename();
        if (done) {
            paths_.erase(path);
        }
        return done;
    }

  private:
    // Not handled: the next handler, the system's own, ends the process.
    static BOOL WINAPI remove_on_break(DWORD event) {
        if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
            table().remove_all();
        }
        return FALSE;
    }

    void remove_all() {
        const std::lock_guard<std::mutex> held(mutex_);
        for (const std::wstring& path : paths_) {
            ::DeleteFileW(path.c_str());
        }
        paths_.clear();
    }

    std::mutex mutex_;
    std::set<std::wstring> paths_;
    bool installed_ = false;
};

// A new file under a temporary name beside its final one, renamed into place by commit.
class WindowsNewFile final : public Replacement {
  public:
    explicit WindowsNewFile(std::wstring target_path) : target_path_(std::move(target_path)) {}
    ~WindowsNewFile() override {
        file_.reset();
        if (!copy_path_.empty() && !committed_) {
            ::DeleteFileW(copy_path_.c_str());
            PendingRemovals::table().remove(copy_path_);
        }
    }

    DWORD create() {
        const std::wstring stem =
            target_path_ + L".new-" + std::to_wstring(::GetCurrentProcessId()) + L"-";
        const DWORD error = create_hidden_file(stem, copy_path_, file_);
        if (error == NO_ERROR) {
            PendingRemovals::table().add(copy_path_);
        }
        return error;
    }

    IoStatus append(std::span<const char> bytes) override {
        return write_all(file_.get(), bytes, nullptr);
    }

    IoStatus sync() override { return flush(file_.get()); }

    IoStatus commit() override {
        file_.reset();
        ::SetFileAttributesW(copy_path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        DWORD error = NO_ERROR;
        const BOOL moved = PendingRemovals::table().renamed(copy_path_, [&] {
            const BOOL done = ::MoveFileExW(copy_path_.c_str(), target_path_.c_str(),
                                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            error = done ? NO_ERROR : ::GetLastError();
            return done;
        });
        if (!moved) {
            return windows_status(error);
        }
        committed_ = true;
        return IoStatus::success();
    }

    IoStatus sync_folder() override { return IoStatus::success(); }

  private:
    std::wstring target_path_;
    std::wstring copy_path_;
    Owned file_;
    bool committed_ = false;
};

OpenedReplacement cannot_create(DWORD error) {
    return {nullptr, ReplacementFault::cannot_create, windows_status(error)};
}

// The copy goes beside the file the held handle reads, found from the handle itself: a link
// stays a link, and the rename never crosses volumes.
OpenedReplacement WindowsHeldFile::start_replacement() {
    if (!writable_) {
        return {nullptr, ReplacementFault::not_writable, windows_status(ERROR_ACCESS_DENIED)};
    }
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = information_of(handle_.get());
    if (!info) {
        return cannot_create(::GetLastError());
    }
    std::wstring target = final_path(handle_.get());
    if (target.empty()) {
        return cannot_create(::GetLastError());
    }
    auto replacement = std::make_unique<WindowsReplacement>(
        std::move(target), info->dwFileAttributes & kSettableAttributes);
    const DWORD error = replacement->create();
    if (error != NO_ERROR) {
        return cannot_create(error);
    }
    return {std::move(replacement), ReplacementFault::none, IoStatus::success()};
}

// Writes UTF-8 text to a console as UTF-16, in pieces that never split a surrogate pair.
void write_console(HANDLE console, std::string_view text) {
    const std::wstring wide = to_wide(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
        std::size_t piece = std::min(rest.size(), kMaxConsoleChunk);
        if (piece < rest.size() && piece > 1 && IS_HIGH_SURROGATE(rest[piece - 1])) {
            --piece;
        }
        DWORD put = 0;
        if (!::WriteConsoleW(console, rest.data(), static_cast<DWORD>(piece), &put, nullptr) ||
            put == 0) {
            return;
        }
        rest.remove_prefix(std::min<std::size_t>(put, rest.size()));
    }
}

// The version the system really runs, whatever the executable's manifest claims (GetVersion
// answers according to the manifest). RtlGetVersion is looked up, so no import library is
// needed for ntdll.
std::uint16_t running_version() {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return kUnknownVersion;
    }
    // Through void(*)(), the one function type that converts to any other without a warning.
    const auto get_version = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (get_version == nullptr || get_version(&info) != 0) {
        return kUnknownVersion;
    }
    const std::uint64_t version =
        static_cast<std::uint64_t>(info.dwMajorVersion) * 100U + info.dwMinorVersion;
    return static_cast<std::uint16_t>(
        std::min<std::uint64_t>(version, std::numeric_limits<std::uint16_t>::max()));
}

class WindowsSystem final : public System {
  public:
    WindowsSystem() {
        int count = 0;
        const std::unique_ptr<wchar_t*, LocalFreer> words(
            ::CommandLineToArgvW(::GetCommandLineW(), &count));
        if (!words) {
            return;
        }
        for (int i = 1; i < count; ++i) {
            if (i > 1) {
                tail_ += ' ';
            }
            tail_ += from_wide(words.get()[i]);
            arguments_.push_back(from_wide(words.get()[i]));
        }
    }

    std::uint16_t os_version() override { return running_version(); }

    std::string own_path() override {
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length =
                ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (length == 0) {
                return {};
            }
            if (length < buffer.size()) {
                buffer.resize(length);
                return from_wide(buffer);
            }
            buffer.resize(buffer.size() * 2);
        }
    }

    PathStyle path_style() const override { return kWindowsPaths; }

    std::string command_tail() override { return tail_; }

    std::vector<std::string> arguments() override { return arguments_; }

    std::optional<std::string> environment_variable(const std::string& name) override {
        const std::wstring wide_name = to_wide(name);
        const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
        if (length == 0) {
            return std::nullopt;
        }
        std::wstring value(length, L'\0');
        const DWORD written = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), length);
        value.resize(written);
        return from_wide(value);
    }

    bool stdout_is_terminal() override { return is_console(STD_OUTPUT_HANDLE); }
    bool stderr_is_terminal() override { return is_console(STD_ERROR_HANDLE); }
    // A console has no background: whoever holds it may write to it.
    bool stderr_in_foreground() override { return is_console(STD_ERROR_HANDLE); }

    static bool is_console(DWORD which) {
        DWORD mode = 0;
        return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
    }

    // Opening the file follows links, which its attributes alone would not.
    bool is_regular_file(const std::string& path) override {
        DWORD error = 0;
        return open_disk_file(path, FILE_READ_ATTRIBUTES, error).valid();
    }

    PathKind path_kind(const std::string& path) override {
        const DWORD attributes = ::GetFileAttributesW(to_wide(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return PathKind::missing;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return PathKind::folder;
        }
        return is_regular_file(path) ? PathKind::regular_file : PathKind::other;
    }

    // A folder opens only with backup semantics; a link is followed by the open and seen in
    // the attributes of the name itself.
    EntryFacts entry_facts(const std::string& path) override {
        EntryFacts facts;
        const std::wstring wide = to_wide(path);
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return facts;
        }
        facts.is_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        const Owned handle(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!handle.valid()) {
            facts.link_circles = facts.is_link && ::GetLastError() == ERROR_CANT_RESOLVE_FILENAME;
            return facts;
        }
        const std::optional<BY_HANDLE_FILE_INFORMATION> info = information_of(handle.get());
        if (!info) {
            return facts;
        }
        facts.id = id_of(*info);
        facts.kind = (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::folder
                     : ::GetFileType(handle.get()) == FILE_TYPE_DISK ? PathKind::regular_file
                                                                     : PathKind::other;
        return facts;
    }

    IoStatus list_folder(const std::string& dir,
                         const std::function<bool(std::string_view)>& visit) override {
        WIN32_FIND_DATAW found{};
        const ScopedFind search(::FindFirstFileW(to_wide(dir + "*").c_str(), &found));
        if (!search.valid()) {
            return last_error_status();
        }
        do {
            const std::string name = from_wide(found.cFileName);
            if (name != "." && name != ".." && !visit(name)) {
                return IoStatus::success();
            }
        } while (::FindNextFileW(search.get(), &found));
        const DWORD error = ::GetLastError();
        return error == ERROR_NO_MORE_FILES ? IoStatus::success() : windows_status(error);
    }

    // Paths here are taken in their long form, which no tree outgrows.
    OpenedFolder open_folder(const std::string& dir) override {
        return PathFolder::open_path_folder(*this, dir);
    }

    std::string real_path(const std::string& path) override {
        const Owned handle(::CreateFileW(to_wide(path.empty() ? "." : path).c_str(),
                                         FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!handle.valid()) {
            return {};
        }
        return from_wide(final_path(handle.get()));
    }

    std::optional<FileId> file_id(const std::string& path) override {
        DWORD error = 0;
        const Owned handle = open_disk_file(path, FILE_READ_ATTRIBUTES, error);
        if (!handle.valid()) {
            return std::nullopt;
        }
        const std::optional<BY_HANDLE_FILE_INFORMATION> info = information_of(handle.get());
        if (!info) {
            return std::nullopt;
        }
        return id_of(*info);
    }

    // A run that only reads asks for nothing more: a shared lock works on such a handle.
    OpenedFile open_file(const std::string& path, FileAccess access) override {
        DWORD error = 0;
        if (access == FileAccess::read) {
            Owned handle = open_disk_file(path, GENERIC_READ, error);
            if (!handle.valid()) {
                return {nullptr, windows_status(error)};
            }
            return {std::make_unique<WindowsHeldFile>(std::move(handle), false),
                    IoStatus::failure(std::string(kReasonReadOnlyRun))};
        }
        Owned handle = open_disk_file(path, GENERIC_READ | GENERIC_WRITE, error);
        if (handle.valid()) {
            return {std::make_unique<WindowsHeldFile>(std::move(handle), true),
                    IoStatus::success()};
        }
        if (!refuses_writing_only(error)) {
            return {nullptr, windows_status(error)};
        }
        IoStatus why_not_written = windows_status(error);
        handle = open_disk_file(path, GENERIC_READ, error);
        if (!handle.valid()) {
            return {nullptr, windows_status(error)};
        }
        return {std::make_unique<WindowsHeldFile>(std::move(handle), false),
                std::move(why_not_written)};
    }

    OpenedReplacement start_new_file(const std::string& path) override {
        auto file = std::make_unique<WindowsNewFile>(to_wide(path));
        const DWORD error = file->create();
        if (error != NO_ERROR) {
            return cannot_create(error);
        }
        return {std::move(file), ReplacementFault::none, IoStatus::success()};
    }

    unsigned processor_count() override {
        return std::max(1U, std::thread::hardware_concurrency());
    }

    std::chrono::nanoseconds monotonic_time() override {
        return std::chrono::steady_clock::now().time_since_epoch();
    }

    // A console shows text, so it gets the UTF-16 of it; a file or a pipe gets the bytes
    // unchanged, so that every line ends in exactly CR LF and a path keeps its UTF-8.
    IoStatus write_stdout(std::string_view bytes) override {
        return write_to(STD_OUTPUT_HANDLE, bytes);
    }
    IoStatus write_stderr(std::string_view bytes) override {
        return write_to(STD_ERROR_HANDLE, bytes);
    }

    std::optional<std::string> read_stdin(std::size_t most) override {
        const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
        if (in == INVALID_HANDLE_VALUE || in == nullptr) {
            return std::nullopt;
        }
        std::string bytes;
        std::string block(kStdinBlock, '\0');
        while (bytes.size() < most) {
            DWORD got = 0;
            const auto wanted = static_cast<DWORD>(std::min(block.size(), most - bytes.size()));
            if (!::ReadFile(in, block.data(), wanted, &got, nullptr)) {
                // A pipe whose writer has gone ends the input; anything else is a failure.
                if (::GetLastError() == ERROR_BROKEN_PIPE) {
                    break;
                }
                return std::nullopt;
            }
            if (got == 0) {
                break;
            }
            bytes.append(block.data(), got);
        }
        return bytes;
    }

    std::optional<std::size_t> read_stdin_some(std::span<char> buffer) override {
        const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
        if (in == INVALID_HANDLE_VALUE || in == nullptr) {
            return std::nullopt;
        }
        DWORD got = 0;
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), kStdinBlock));
        if (!::ReadFile(in, buffer.data(), wanted, &got, nullptr)) {
            // A pipe whose writer has gone ends the input.
            if (::GetLastError() == ERROR_BROKEN_PIPE) {
                return 0;
            }
            return std::nullopt;
        }
        return static_cast<std::size_t>(got);
    }

    static IoStatus write_to(DWORD which, std::string_view bytes) {
        const HANDLE out = ::GetStdHandle(which);
        if (out == INVALID_HANDLE_VALUE || out == nullptr) {
            return IoStatus::success();  // a program started without it: nobody reads
        }
        DWORD mode = 0;
        if (::GetConsoleMode(out, &mode)) {
            write_console(out, bytes);
            return IoStatus::success();
        }
        while (!bytes.empty()) {
            DWORD put = 0;
            if (!::WriteFile(out, bytes.data(), transfer_size(bytes.size()), &put, nullptr)) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) {
                    return IoStatus::success();  // the reader has gone; the run goes on
                }
                return windows_status(error);
            }
            if (put == 0) {
                return windows_status(ERROR_DISK_FULL);
            }
            bytes.remove_prefix(put);
        }
        return IoStatus::success();
    }

    // The console itself, never standard output, so redirected output holds no BEL.
    void ring_bell() override {
        const Owned console(::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        if (!console.valid()) {
            return;
        }
        const char bell = '\a';
        DWORD put = 0;
        ::WriteFile(console.get(), &bell, 1, &put, nullptr);
    }

    std::unique_ptr<Helper> start_helper(const std::string& program,
                                         const std::vector<std::string>& arguments) override {
        return start_windows_helper(program, arguments);
    }

    ChildOutcome run_child(const ChildRequest& request) override {
        return run_windows_child(request);
    }

    std::string find_program(const std::string& name) override {
        const std::string own = own_path();
        const std::size_t separator = own.find_last_of("\\/");
        return find_windows_program(
            name, separator == std::string::npos ? "" : own.substr(0, separator + 1));
    }

  private:
    std::string tail_;
    std::vector<std::string> arguments_;
};

}  // namespace

std::unique_ptr<System> make_native_system(int /*argc*/, char** /*argv*/) {
    // No error boxes: a failure must come back to the program as an error code.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    return std::make_unique<WindowsSystem>();
}

}  // namespace pdrchk
