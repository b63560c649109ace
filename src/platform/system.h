// The operating-system services that the checker uses, and nothing else.
//
// The core never calls the operating system directly: it runs against this interface, so tests
// drive whole runs against an in-memory fake and each supported system has one implementation
// file (posix.cpp, windows.cpp) chosen by the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdrchk {

// Success, or a failure with the system's own reason text ("No space left on device").
class IoStatus {
  public:
    static IoStatus success() { return IoStatus(); }
    static IoStatus failure(std::string reason) { return IoStatus(std::move(reason)); }

    bool ok() const { return ok_; }
    const std::string& reason() const { return reason_; }

  private:
    IoStatus() = default;
    explicit IoStatus(std::string reason) : ok_(false), reason_(std::move(reason)) {}

    bool ok_ = true;
    std::string reason_;
};

// A file opened for sequential reading.
class InputFile {
  public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    virtual ~InputFile() = default;

    // Fills the front of `buffer`; gives the number of bytes read, 0 at the end of the data,
    // or nothing when the read failed.
    virtual std::optional<std::size_t> read(std::span<char> buffer) = 0;
};

// A file opened for reading and writing in place: never truncated or recreated on opening.
class UpdateFile {
  public:
    UpdateFile() = default;
    UpdateFile(const UpdateFile&) = delete;
    UpdateFile& operator=(const UpdateFile&) = delete;
    virtual ~UpdateFile() = default;

    // The current length in bytes, or nothing when it cannot be queried.
    virtual std::optional<std::uint64_t> size() = 0;
    // Reads exactly buffer.size() bytes at `offset`; fails on any shortfall.
    virtual IoStatus read_at(std::uint64_t offset, std::span<char> buffer) = 0;
    // Writes all of `bytes` at `offset`, growing the file when needed. On failure any prefix of
    // `bytes` may have reached the file.
    virtual IoStatus write_at(std::uint64_t offset, std::span<const char> bytes) = 0;
    // Cuts or extends the file to exactly `length` bytes.
    virtual IoStatus truncate(std::uint64_t length) = 0;
    // Returns once everything written has reached stable storage.
    virtual IoStatus sync() = 0;
};

struct OpenedUpdateFile {
    std::unique_ptr<UpdateFile> file;  // null when opening failed
    IoStatus status = IoStatus::success();
};

class System {
  public:
    System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    virtual ~System() = default;

    // The system's version as major * 100 + minor.
    virtual std::uint16_t os_version() = 0;
    // The full path of the running executable as the system reports it, or empty when the
    // system cannot tell.
    virtual std::string own_path() = 0;
    // The characters that separate folders in a path on this system.
    virtual std::string_view path_separators() const = 0;
    // True where the file system ignores the case of names, as on DOS and Windows.
    virtual bool file_names_ignore_case() const = 0;
    // Everything the user typed after the program's name.
    virtual std::string command_tail() = 0;
    // True when `path` names a regular file (links followed); hidden, system and read-only
    // files count, directories, pipes and devices do not.
    virtual bool is_regular_file(const std::string& path) = 0;
    // The names held by the folder `dir` (a prefix ending in a separator, or empty for the
    // current folder); empty when it cannot be listed.
    virtual std::vector<std::string> directory_entries(const std::string& dir) = 0;
    // Opens a regular file for reading in binary mode; null when it cannot be opened.
    virtual std::unique_ptr<InputFile> open_for_reading(const std::string& path) = 0;
    // Opens an existing regular file for reading and writing in binary mode.
    virtual OpenedUpdateFile open_for_update(const std::string& path) = 0;
    // Writes bytes to standard output unchanged; a failure is ignored, since a reader that
    // went away must not stop the run.
    virtual void write_stdout(std::string_view bytes) = 0;
    // Sounds the console bell on the display itself, never through standard output; silent
    // when there is no console.
    virtual void ring_bell() = 0;
};

}  // namespace pdrchk
