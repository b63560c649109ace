// Owned kernel handles, and the path of the file behind one: what the platform's Windows files
// (the system in windows.cpp, the starts of helpers and extractors) share about handles.
#pragma once

#include "platform/windows_api.h"

#include <string>
#include <utility>

namespace pdrchk {

// Owns a kernel handle; null and INVALID_HANDLE_VALUE both mean none.
class Owned {
  public:
    Owned() = default;
    explicit Owned(HANDLE handle) : handle_(handle) {}
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }

    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    HANDLE* out() { return &handle_; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset(HANDLE handle = nullptr) {
        if (valid()) {
            ::CloseHandle(handle_);
        }
        handle_ = handle;
    }

  private:
    HANDLE handle_ = nullptr;
};

// The path of the file behind an open handle, links resolved: "\\?\C:\folder\README.PDR".
// The prefix stays, since every call that gets this path accepts it and it lifts MAX_PATH.
inline std::wstring final_path(HANDLE handle) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);  // the size needed, its terminating null included
    }
}

}  // namespace pdrchk
