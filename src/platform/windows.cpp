// The System on Windows. Paths are held as UTF-8 inside the program and passed to the wide
// character API, so folders with any name are found; they are converted to the console's code
// page only on their way to standard output.
#include "platform/native.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// Needs the types of windows.h.
#include <shellapi.h>

#include <string>
#include <utility>

namespace pdrchk {
namespace {

std::wstring to_wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          length);
    return wide;
}

std::string from_wide(std::wstring_view wide, UINT code_page = CP_UTF8) {
    if (wide.empty()) {
        return {};
    }
    const int length = ::WideCharToMultiByte(
        code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                          length, nullptr, nullptr);
    return text;
}

// The system's own words for an error, without the line end it ends with.
IoStatus windows_status(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length > 0 ? from_wide(std::wstring_view(text, length))
                                    : "Windows error " + std::to_string(error);
    if (text != nullptr) {
        ::LocalFree(text);
    }
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' ||
                               reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    return IoStatus::failure(reason);
}

IoStatus last_error_status() {
    return windows_status(::GetLastError());
}

// Owns a file handle.
class ScopedHandle {
  public:
    explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() {
        if (valid()) {
            ::CloseHandle(handle_);
        }
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

  private:
    HANDLE handle_;
};

bool is_regular_attributes(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Opens an existing disk file; a directory, pipe or device of that name is refused.
HANDLE open_disk_file(const std::string& path, DWORD access, DWORD share, DWORD& error) {
    ScopedHandle handle(::CreateFileW(to_wide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) {
        error = ::GetLastError();
        return INVALID_HANDLE_VALUE;
    }
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK) {
        error = ERROR_INVALID_NAME;
        return INVALID_HANDLE_VALUE;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = ERROR_ACCESS_DENIED;
        return INVALID_HANDLE_VALUE;
    }
    return handle.release();
}

OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32U);
    return overlapped;
}

// The largest piece that one ReadFile or WriteFile call is given.
constexpr std::size_t kMaxTransfer = 1U << 30U;

DWORD transfer_size(std::size_t remaining) {
    return static_cast<DWORD>(remaining < kMaxTransfer ? remaining : kMaxTransfer);
}

class WindowsInputFile final : public InputFile {
  public:
    explicit WindowsInputFile(HANDLE handle) : handle_(handle) {}

    std::optional<std::size_t> read(std::span<char> buffer) override {
        DWORD got = 0;
        if (!::ReadFile(handle_.get(), buffer.data(), transfer_size(buffer.size()), &got,
                        nullptr)) {
            return std::nullopt;
        }
        return got;
    }

  private:
    ScopedHandle handle_;
};

class WindowsUpdateFile final : public UpdateFile {
  public:
    explicit WindowsUpdateFile(HANDLE handle) : handle_(handle) {}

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
                return last_error_status();
            }
            if (got == 0) {
                return IoStatus::failure("unexpected end of file");
            }
            done += got;
        }
        return IoStatus::success();
    }

    IoStatus write_at(std::uint64_t offset, std::span<const char> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            OVERLAPPED overlapped = at_offset(offset + done);
            DWORD put = 0;
            if (!::WriteFile(handle_.get(), bytes.data() + done, transfer_size(bytes.size() - done),
                             &put, &overlapped)) {
                return last_error_status();
            }
            if (put == 0) {
                return windows_status(ERROR_DISK_FULL);
            }
            done += put;
        }
        return IoStatus::success();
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

    IoStatus sync() override {
        if (!::FlushFileBuffers(handle_.get())) {
            return last_error_status();
        }
        return IoStatus::success();
    }

  private:
    ScopedHandle handle_;
};

bool is_ascii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80U) {
            return false;
        }
    }
    return true;
}

class WindowsSystem final : public System {
  public:
    WindowsSystem() {
        int count = 0;
        wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
        if (words == nullptr) {
            return;
        }
        for (int i = 1; i < count; ++i) {
            if (i > 1) {
                tail_ += ' ';
            }
            tail_ += from_wide(words[i]);
        }
        ::LocalFree(words);
    }

    std::uint16_t os_version() override {
        const DWORD version = ::GetVersion();
        const auto major = static_cast<std::uint16_t>(LOBYTE(LOWORD(version)));
        const auto minor = static_cast<std::uint16_t>(HIBYTE(LOWORD(version)));
        return static_cast<std::uint16_t>(major * 100U + minor);
    }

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

    std::string_view path_separators() const override { return "\\/"; }

    bool file_names_ignore_case() const override { return true; }

    std::string command_tail() override { return tail_; }

    bool is_regular_file(const std::string& path) override {
        return is_regular_attributes(::GetFileAttributesW(to_wide(path).c_str()));
    }

    std::vector<std::string> directory_entries(const std::string& dir) override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW(to_wide(dir + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            names.push_back(from_wide(found.cFileName));
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return names;
    }

    std::unique_ptr<InputFile> open_for_reading(const std::string& path) override {
        DWORD error = 0;
        const HANDLE handle =
            open_disk_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, error);
        if (handle == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        return std::make_unique<WindowsInputFile>(handle);
    }

    OpenedUpdateFile open_for_update(const std::string& path) override {
        DWORD error = 0;
        const HANDLE handle =
            open_disk_file(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, error);
        if (handle == INVALID_HANDLE_VALUE) {
            return {nullptr, windows_status(error)};
        }
        return {std::make_unique<WindowsUpdateFile>(handle), IoStatus::success()};
    }

    // Bytes go out unchanged, so every line ends in exactly CR LF. Only a path can hold
    // anything but ASCII; it is shown in the console's code page.
    void write_stdout(std::string_view bytes) override {
        const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        if (out == INVALID_HANDLE_VALUE || out == nullptr) {
            return;
        }
        std::string converted;
        if (!is_ascii(bytes)) {
            const UINT code_page = ::GetConsoleOutputCP();
            converted = from_wide(to_wide(bytes), code_page != 0 ? code_page : ::GetOEMCP());
            bytes = converted;
        }
        while (!bytes.empty()) {
            DWORD put = 0;
            if (!::WriteFile(out, bytes.data(), transfer_size(bytes.size()), &put, nullptr) ||
                put == 0) {
                return;  // the reader has gone; the run goes on regardless
            }
            bytes.remove_prefix(put);
        }
    }

    void ring_bell() override {
        const ScopedHandle console(::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, 0, nullptr));
        if (!console.valid()) {
            return;
        }
        const char bell = '\a';
        DWORD put = 0;
        ::WriteFile(console.get(), &bell, 1, &put, nullptr);
    }

  private:
    std::string tail_;
};

}  // namespace

std::unique_ptr<System> make_native_system(int /*argc*/, char** /*argv*/) {
    // No error boxes: a failure must come back to the program as an error code.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    return std::make_unique<WindowsSystem>();
}

}  // namespace pdrchk
