// What the two ways of starting a program on Windows share (helpers in windows_helper.cpp,
// extractors in windows_process.cpp): a command line the C runtime splits back exactly, a job that
// holds the program, the restricted token it runs with, and the list of the only handles it
// inherits.
#pragma once

#include "platform/windows_api.h"
#include "platform/windows_handle.h"
#include "platform/windows_text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdrchk {

// A word of a command line that the C runtime splits back into exactly `word`.
inline std::wstring quoted(const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return word;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

inline std::wstring command_line(const std::wstring& program,
                                 const std::vector<std::string>& arguments) {
    std::wstring line = quoted(program);
    for (const std::string& argument : arguments) {
        line += L' ';
        line += quoted(to_wide(argument));
    }
    return line;
}

// A job that ends its program when pdrlint's handle to it closes (pdrlint ending in any way
// included), holds one process at most, turns a crash into an exit with the exception's code
// instead of a dialog, keeps it from the desktop, the clipboard and the system's settings,
// and, when `memory_bytes` is not 0, keeps its committed memory below that.
inline Owned limited_job(std::uint64_t memory_bytes) {
    Owned job(::CreateJobObjectW(nullptr, nullptr));
    if (!job.valid()) {
        return {};
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                              JOB_OBJECT_LIMIT_ACTIVE_PROCESS |
                                              JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    limits.BasicLimitInformation.ActiveProcessLimit = 1;
    if (memory_bytes > 0) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limits.ProcessMemoryLimit = static_cast<SIZE_T>(memory_bytes);
    }
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof(limits))) {
        return {};
    }
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui{};
    ui.UIRestrictionsClass = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS |
                             JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                             JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                             JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS |
                             JOB_OBJECT_UILIMIT_WRITECLIPBOARD;
    // Not every system keeps UI limits (Wine does not); the job's other limits still hold.
    ::SetInformationJobObject(job.get(), JobObjectBasicUIRestrictions, &ui, sizeof(ui));
    return job;
}

// pdrlint's own token without its privileges and groups that grant more than a user has, at
// low integrity, so that the program can write nowhere the user's files are; nothing where the
// system makes no restricted token (the program then runs with pdrlint's rights, in its job).
inline Owned restricted_token() {
    Owned own;
    if (!::OpenProcessToken(
            ::GetCurrentProcess(),
            TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT,
            own.out())) {
        return {};
    }
    Owned restricted;
    if (!::CreateRestrictedToken(own.get(), DISABLE_MAX_PRIVILEGE | LUA_TOKEN, 0, nullptr, 0,
                                 nullptr, 0, nullptr, restricted.out())) {
        return {};
    }
    SID_IDENTIFIER_AUTHORITY label = SECURITY_MANDATORY_LABEL_AUTHORITY;
    PSID low = nullptr;
    if (!::AllocateAndInitializeSid(&label, 1, SECURITY_MANDATORY_LOW_RID, 0, 0, 0, 0, 0, 0, 0,
                                    &low)) {
        return {};
    }
    TOKEN_MANDATORY_LABEL level{};
    level.Label.Attributes = SE_GROUP_INTEGRITY;
    level.Label.Sid = low;
    const BOOL lowered = ::SetTokenInformation(restricted.get(), TokenIntegrityLevel, &level,
                                               sizeof(level) + ::GetLengthSid(low));
    ::FreeSid(low);
    return lowered ? std::move(restricted) : Owned{};
}

// The attribute list that lets a new process inherit exactly `handles`.
class InheritedHandles {
  public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        ok_ = ::InitializeProcThreadAttributeList(list_, 1, 0, &size) &&
              ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                          handles_.data(), handles_.size() * sizeof(HANDLE),
                                          nullptr, nullptr);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    ~InheritedHandles() {
        if (ok_) {
            ::DeleteProcThreadAttributeList(list_);
        }
    }
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return ok_ ? list_ : nullptr; }

  private:
    std::vector<HANDLE> handles_;
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool ok_ = false;
};

// Starts `program` suspended and without a window, inheriting only what `startup` lists, as
// `token` where the system allows it and else with this process's own token; `environment` is
// a block of NUL-ended strings, NUL-ended, and `folder` its working folder (null: this one's).
inline bool create_suspended(const std::wstring& program, std::wstring& line, HANDLE token,
                             wchar_t* environment, const wchar_t* folder, STARTUPINFOEXW& startup,
                             PROCESS_INFORMATION& started) {
    const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT |
                        CREATE_UNICODE_ENVIRONMENT;
    if (token != nullptr &&
        ::CreateProcessAsUserW(token, program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                               environment, folder, &startup.StartupInfo, &started)) {
        return true;
    }
    return ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                            environment, folder, &startup.StartupInfo, &started) != 0;
}

}  // namespace pdrchk
