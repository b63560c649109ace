// The operating-system services that the checker uses, and nothing else.
//
// The core never calls the operating system directly: it runs against this interface, so tests
// drive whole runs against an in-memory fake and each supported system has one implementation
// file (posix.cpp, windows.cpp) chosen by the build.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"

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

// Names a file independently of its path (device and inode, or volume and file index), so a
// run can tell whether a path still leads to the file it holds open.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId&) const = default;
};

enum class LockKind { shared, exclusive };

// What the system says of an open file.
struct FileFacts {
    FileId id;
    std::uint64_t link_count = 1;
    bool read_only = false;  // no write permission for anybody, or the read-only attribute
};

// Why a replacement could not be made.
enum class ReplacementFault {
    none,
    cannot_create,           // no new file can be made in the folder
    cannot_keep_owner,       // the new file cannot get the original's owner, group or permissions
    cannot_keep_attributes,  // the new file cannot get the original's extended attributes
    not_writable,            // the handle was opened for reading, or its place is not safe
};

// A new file that will take the place of a held one: built beside it, then renamed over it in
// one step, so that the name always leads to either the whole old file or the whole new one.
// Destroying it uncommitted removes it and leaves the original alone.
class Replacement {
  public:
    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    virtual ~Replacement() = default;

    // Appends all of `bytes`; on failure any prefix may have been written.
    virtual IoStatus append(std::span<const char> bytes) = 0;
    // Returns once everything appended has reached stable storage.
    virtual IoStatus sync() = 0;
    // Renames the new file over the original. On failure the original is still in place.
    virtual IoStatus commit() = 0;
    // The same for a copy of a held file, only while `unchanged` holds (the held file still
    // has the bytes that were checked) and the name still leads to the held file: asked just
    // before the rename and, where the system exchanges two names in one step, again of the
    // file that left the name, which goes back when it changed. `changed` tells the two
    // failures apart.
    virtual IoStatus commit_unless_changed(const std::function<bool()>& unchanged, bool& changed) {
        changed = !unchanged();
        return changed ? IoStatus::failure("changed") : commit();
    }
    // After a commit that found the original changed and could not give it its name back: the
    // name (in the same folder) under which the changed original is kept; else empty.
    virtual std::string kept_aside() const { return {}; }
    // Flushes the folder, so the rename itself survives a power cut.
    virtual IoStatus sync_folder() = 0;
};

struct OpenedReplacement {
    std::unique_ptr<Replacement> replacement;  // null on failure
    ReplacementFault fault = ReplacementFault::none;
    IoStatus status = IoStatus::success();
};

// The description, held open from the first read to the last write of a run: one handle, so a
// rename or a swapped link cannot redirect the stamp into another file.
class HeldFile {
  public:
    HeldFile() = default;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    virtual ~HeldFile() = default;

    // Takes an advisory lock, waiting at most `wait` while another holder has it; false when
    // the wait ran out. Where the system cannot lock the file at all, the run goes on
    // unlocked: true.
    virtual bool lock(LockKind kind, std::chrono::milliseconds wait) = 0;
    // The file's identity, links and read-only state, or nothing when they cannot be queried.
    virtual std::optional<FileFacts> facts() = 0;
    // Reads on from where the last read stopped, starting at the beginning: fills the front of
    // `buffer`, gives the number of bytes read, 0 at the end of the data, nothing on failure.
    virtual std::optional<std::size_t> read(std::span<char> buffer) = 0;
    // The current length in bytes, or nothing when it cannot be queried.
    virtual std::optional<std::uint64_t> size() = 0;
    // Reads exactly buffer.size() bytes at `offset`; fails on any shortfall.
    virtual IoStatus read_at(std::uint64_t offset, std::span<char> buffer) = 0;
    // Writes all of `bytes` at `offset`, growing the file when needed. On failure any prefix of
    // `bytes` may have reached the file. Fails when the file was opened for reading only.
    virtual IoStatus write_at(std::uint64_t offset, std::span<const char> bytes) = 0;
    // Cuts or extends the file to exactly `length` bytes.
    virtual IoStatus truncate(std::uint64_t length) = 0;
    // Returns once everything written has reached stable storage.
    virtual IoStatus sync() = 0;
    // The POSIX descriptor of the open file, to hand it to a helper; -1 where there is none.
    virtual int descriptor() const { return -1; }
    // The Windows handle of the open file, to hand it to a helper; null where there is none.
    virtual void* native_handle() const { return nullptr; }
    // Starts a copy that will take this file's place: in the folder the file was found in when
    // it was opened (the target of a link), with its owner, group, permission bits and
    // extended attributes; never anywhere a path leads to now. Only for a handle opened for
    // writing: a file that only stands in for one (in memory, in an archive) has no place.
    virtual OpenedReplacement start_replacement() {
        return {nullptr, ReplacementFault::not_writable,
                IoStatus::failure("it has no place of its own to be replaced in")};
    }
};

// What a run means to do with a file it opens: only read it, or perhaps write it too.
enum class FileAccess { read, read_write };

struct OpenedFile {
    std::unique_ptr<HeldFile> file;  // null when the file cannot be opened at all
    // Success when the handle may write; else why not (the system's reason). A file that can
    // only be read is still opened, for reading.
    IoStatus write_access = IoStatus::success();
};

// A helper program that the run starts and talks to over a socket: pdrlint's archive readers.
// The helper gets one end of a socket pair as its descriptor 3, standard input, output and
// error on the null device, and nothing else open; files are handed to it as open
// descriptors, so it opens nothing by name (platform/helper_side.h is its own side).
// How a helper ended.
struct HelperEnding {
    bool exited = false;  // it exited, with `exit_status`
    int exit_status = 0;
    std::string signal;  // else the signal that ended it ("SIGSEGV"), or empty
};

struct Received {
    enum class State { data, closed, timed_out, failed };
    State state = State::failed;
    std::size_t count = 0;  // bytes received, for `data`
};

class Helper {
  public:
    Helper() = default;
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    // Kills the helper when end() has not been called.
    virtual ~Helper() = default;

    // Sends all of `bytes`, handing over the descriptor of `file` with them when given.
    virtual IoStatus send(std::span<const char> bytes, HeldFile* file) = 0;
    // Receives what the helper has sent, at most buffer.size() bytes, waiting at most `wait`.
    virtual Received receive(std::span<char> buffer, std::chrono::milliseconds wait) = 0;
    // Ends the helper and tells how it ended: closes the socket, then kills it at once
    // (`kill`), or waits a little for it to go and kills it only when it does not.
    virtual HelperEnding end(bool kill) = 0;
};

// How a system writes paths: the characters that separate folders, and whether the file system
// ignores the case of names (as DOS and Windows do).
struct PathStyle {
    std::string_view separators;
    bool names_ignore_case;
};

inline constexpr PathStyle kPosixPaths{"/", false};
inline constexpr PathStyle kWindowsPaths{"\\/", true};

// What a path names, links followed.
enum class PathKind { missing, regular_file, folder, other };

// What a folder's entry is: its kind and identity with links followed, and whether the entry
// itself is a symbolic link (a link that leads nowhere is `missing` and a link).
struct EntryFacts {
    PathKind kind = PathKind::missing;
    bool is_link = false;
    bool link_circles = false;  // `missing` because its links lead round in a circle
    FileId id;
    // `missing` because the system could not tell: its reason ("Permission denied" in a folder
    // that may be listed but not entered); empty for a name that is not there.
    std::string trouble = {};
    bool name_too_long = false;  // `missing` because the path is longer than the system takes
};

class Folder;

struct OpenedFolder {
    std::shared_ptr<Folder> folder;  // null when it cannot be opened
    IoStatus status = IoStatus::success();
};

// A folder held open: what lies in it is reached by its name from the handle, so a walk goes
// as deep as a tree goes, whatever the length of the whole path. Each call may be made from
// several threads at once.
class Folder {
  public:
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    virtual ~Folder() = default;

    // As System::list_folder, for this folder.
    virtual IoStatus list(const std::function<bool(std::string_view)>& visit) = 0;
    // As System::entry_facts, for the entry `name`.
    virtual EntryFacts entry_facts(const std::string& name) = 0;
    // As System::is_regular_file, for the entry `name`.
    virtual bool is_regular_file(const std::string& name) = 0;
    // The folder `name` in this one, links followed.
    virtual OpenedFolder open_folder(const std::string& name) = 0;
    // As System::open_file for reading only, for the entry `name`. A file that a run writes is
    // opened by its path, so that its place is found and checked (System::open_file).
    virtual OpenedFile open_file(const std::string& name) = 0;
};

// Calls that may be made from several threads at once, on different files and folders:
// is_regular_file, path_kind, entry_facts, list_folder, real_path, file_id, open_file and the
// HeldFile each of them gives (one thread per HeldFile, its replacement included), open_folder
// and the Folder it gives, and start_new_file (on different paths). Everything else, standard
// input, standard output and standard error above all, belongs to the one thread that runs the
// program.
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
    // How this system writes paths; a fixed fact of the system.
    virtual PathStyle path_style() const = 0;
    // Everything the user typed after the program's name.
    virtual std::string command_tail() = 0;
    // The same, as the separate arguments the program was given.
    virtual std::vector<std::string> arguments() = 0;
    // The value of an environment variable, or nothing when it is not set.
    virtual std::optional<std::string> environment_variable(const std::string& name) = 0;
    // True when standard output (or standard error) is a terminal.
    virtual bool stdout_is_terminal() = 0;
    virtual bool stderr_is_terminal() = 0;
    // True when standard error is a terminal and this process is in its foreground: only then
    // may a line be drawn there, since a run in the background would be stopped by SIGTTOU
    // (with stty tostop) and never end.
    virtual bool stderr_in_foreground() = 0;
    // True when `path` names a regular file (links followed); hidden, system and read-only
    // files count, directories, pipes and devices do not.
    virtual bool is_regular_file(const std::string& path) = 0;
    // What `path` names now; a pipe, device or socket is `other`.
    virtual PathKind path_kind(const std::string& path) = 0;
    // What `path` is now, without following it when it is itself a link.
    virtual EntryFacts entry_facts(const std::string& path) = 0;
    // Calls `visit` with each name in the folder `dir` (a prefix ending in a separator, or
    // empty for the current folder), "." and ".." left out, one at a time, until it returns
    // false; says why when the folder cannot be listed (the system's reason).
    virtual IoStatus list_folder(const std::string& dir,
                                 const std::function<bool(std::string_view)>& visit) = 0;
    // The absolute path that `path` leads to now, every link, "." and ".." resolved; empty
    // when it leads nowhere.
    virtual std::string real_path(const std::string& path) = 0;
    // The identity of the regular file that `path` leads to now (links followed), or nothing.
    virtual std::optional<FileId> file_id(const std::string& path) = 0;
    // Holds the folder `dir` open (a prefix ending in a separator, or empty for the current
    // folder), links followed.
    virtual OpenedFolder open_folder(const std::string& dir) = 0;
    // Opens an existing regular file in binary mode: for reading only, or for reading and
    // writing where the file and its place allow it, else for reading. Never truncates,
    // creates, or blocks on a pipe or device.
    virtual OpenedFile open_file(const std::string& path, FileAccess access) = 0;
    // Starts a new file that takes the name `path` only when committed, in one rename over
    // whatever the name held (the target of a link, in the target's folder; never, for root,
    // through another user's link); until then it is a hidden file beside it, removed when the
    // Replacement is destroyed uncommitted or the run is ended by a signal. A new file is
    // readable by all whom the umask allows; one that replaces a file keeps its permission
    // bits. A device, a pipe or standard output is written directly instead.
    virtual OpenedReplacement start_new_file(const std::string& path) = 0;
    // The number of processors that can run threads of this process at once, at least 1.
    virtual unsigned processor_count() = 0;
    // A clock that only moves forward, for elapsed times and the pace of the progress line.
    virtual std::chrono::nanoseconds monotonic_time() = 0;
    // Writes bytes to standard output unchanged; says why when they could not all be written
    // (a full disk, an I/O error). A reader that went away (a broken pipe) is no failure: the
    // run goes on quietly, and whoever stopped reading wanted no more.
    virtual IoStatus write_stdout(std::string_view bytes) = 0;
    // The same for standard error.
    virtual IoStatus write_stderr(std::string_view bytes) = 0;
    // Reads standard input to its end, or to `most` bytes; nothing when the read failed.
    virtual std::optional<std::string> read_stdin(std::size_t most) = 0;
    // Reads what standard input holds next into the front of `buffer`, waiting for at least
    // one byte, for a stream that does not end (the language server's messages): the count,
    // 0 at its end, nothing when the read failed or this system streams none.
    virtual std::optional<std::size_t> read_stdin_some(std::span<char> /*buffer*/) {
        return std::nullopt;
    }
    // Sounds the console bell on the display itself, never through standard output; silent
    // when there is no console.
    virtual void ring_bell() = 0;
    // Starts the helper program `program` with `arguments` (see Helper); nothing
    // when it cannot be started or this system starts none. Any thread may call it.
    virtual std::unique_ptr<Helper> start_helper(const std::string& /*program*/,
                                                 const std::vector<std::string>& /*arguments*/) {
        return nullptr;
    }
    // Runs `request` to its end (see platform/child_process.h); not started where this system
    // runs no programs.
    virtual ChildOutcome run_child(const ChildRequest& /*request*/) {
        ChildOutcome outcome;
        outcome.start_failure = "this system runs no other programs";
        return outcome;
    }
    // The full path of the program `name` (on the PATH's absolute folders, else beside this
    // program), or empty when it is in neither or this system runs no programs.
    virtual std::string find_program(const std::string& /*name*/) { return {}; }
};

}  // namespace pdrchk
