// An in-memory System: files and folders in a map, captured standard output, counted bells,
// a chosen own path and version, locks held by another program, stamped copies that fail at a
// chosen step, and writes that can be made to fail after a number of bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/system.h"

namespace pdrchk::testing {

// The steps of putting a stamped copy in a file's place, each of which can be made to fail.
enum class CopyStep { create, keep_owner, keep_attributes, sync, commit, sync_folder };

class FakeSystem final : public System {
  public:
    // Paths use "\" as on DOS unless a test chooses otherwise; the current folder is "".
    std::uint16_t version = 622;
    std::string reported_own_path = "C:\\TOOLS\\PDRCHK.EXE";
    std::string separators = "\\";
    bool ignore_case = false;
    std::string tail;
    std::vector<std::string> args;  // the same, as separate arguments
    std::map<std::string, std::string> environment;
    bool terminal = false;
    bool foreground = true;  // in the terminal's foreground process group

    std::map<std::string, std::string> files;
    std::set<std::string> directories;     // paths that exist but are not regular files
    std::set<std::string> devices;         // pipes and devices: neither files nor folders
    std::set<std::string> unreadable;      // exist, but cannot be opened
    std::set<std::string> failing_reads;   // open, but every read from the start fails
    std::set<std::string> read_only;       // the system opens them for reading only
    std::set<std::string> read_only_mode;  // writable handles, but nobody's write bits are set
    std::map<std::string, std::uint64_t> link_counts;  // 1 where not given
    // Symbolic links: the link's path, and the path it leads to (a folder or a file).
    std::map<std::string, std::string> links;
    std::set<std::string> unlistable;   // folders that exist but cannot be listed
    std::set<std::string> unenterable;  // folders that can be listed, their entries not reached
    unsigned processors = 4;
    std::chrono::nanoseconds clock{0};       // what monotonic_time gives
    std::chrono::nanoseconds clock_step{0};  // added to the clock at each reading
    std::vector<std::string> opened;         // every path open_file was asked for
    std::vector<FileAccess> accesses;        // the access asked for, in the same order
    int new_files_left = 0;                  // new files neither committed nor removed
    // Bytes that writes may still put into files before a write fails part way; unlimited
    // when empty. Writes after the failure succeed again (the undo needs them).
    std::optional<std::size_t> write_budget;
    bool fail_sync = false;     // the next sync of a held file fails
    bool fail_read_at = false;  // every positioned read fails
    bool lock_held_elsewhere = false;
    int locks_refused = 0;  // the next so many locks are refused, as while another holds them
    bool listing_runs_out_of_memory = false;
    std::optional<CopyStep> failing_step;
    std::size_t read_chunk = 4096;  // the most bytes one read gives
    // Called each time the run asks what a path leads to, with the number of that question
    // (from 1): a test acts as another program at that moment.
    std::function<void(FakeSystem&, int)> on_file_id;
    // What start_helper gives (pdrlint's archive readers), from the helper's arguments; without
    // it, no helper starts.
    std::function<std::unique_ptr<Helper>(const std::vector<std::string>&)> helpers;
    // Called when a copy is about to take its name, after its last check by the run: another
    // program at the last moment.
    std::function<void(FakeSystem&)> before_commit;
    int changed_at_commit = 0;  // copies that found the original changed as they took its name
    // A copy that finds the original changed as it takes the name cannot give the name back.
    bool exchange_back_fails = false;

    std::string out;  // everything written to standard output
    std::string err;  // everything written to standard error
    std::string in;   // standard input
    bool stdin_fails = false;
    bool stdout_fails = false;  // every write to standard output fails, as on a full disk
    bool stderr_fails = false;
    std::optional<std::thread::id> stdin_reader;  // the thread that read standard input
    // Standard output with each bell where it rang, as "\a": the order of the two.
    std::string transcript;
    // What standard output held when the file was first written, or a copy begun.
    std::optional<std::string> out_at_first_write;
    bool fail_truncate = false;  // every truncation fails
    int bells = 0;
    std::vector<LockKind> locks_taken;
    std::vector<std::chrono::milliseconds> lock_waits;  // how long each lock was to wait
    int names_visited = 0;
    int write_calls = 0;     // writes into held files
    int copies_started = 0;  // stamped copies begun
    int copies_left = 0;     // stamped copies neither committed nor removed

    std::uint16_t os_version() override { return version; }
    std::string own_path() override { return reported_own_path; }
    PathStyle path_style() const override { return {separators, ignore_case}; }
    std::string command_tail() override { return tail; }
    std::vector<std::string> arguments() override { return args; }
    std::optional<std::string> environment_variable(const std::string& name) override {
        const auto found = environment.find(name);
        return found == environment.end() ? std::nullopt : std::optional(found->second);
    }
    bool stdout_is_terminal() override { return terminal; }
    bool stderr_is_terminal() override { return terminal; }
    bool stderr_in_foreground() override { return terminal && foreground; }
    IoStatus write_stderr(std::string_view bytes) override {
        if (stderr_fails) {
            return IoStatus::failure("No space left on device");
        }
        err += bytes;
        return IoStatus::success();
    }
    // Standard input as a stream, `stdin_block` bytes at most per read.
    std::optional<std::size_t> read_stdin_some(std::span<char> buffer) override {
        const std::size_t count = std::min({buffer.size(), in.size() - in_read, stdin_block});
        std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(in_read), count, buffer.begin());
        in_read += count;
        return count;
    }
    std::size_t in_read = 0;
    std::size_t stdin_block = 4096;
    std::optional<std::string> read_stdin(std::size_t most) override {
        stdin_reader = std::this_thread::get_id();
        if (stdin_fails) {
            return std::nullopt;
        }
        return in.substr(0, most);
    }
    bool is_regular_file(const std::string& path) override;
    PathKind path_kind(const std::string& path) override;
    EntryFacts entry_facts(const std::string& path) override;
    IoStatus list_folder(const std::string& dir,
                         const std::function<bool(std::string_view)>& visit) override;
    OpenedReplacement start_new_file(const std::string& path) override;
    unsigned processor_count() override { return processors; }
    std::chrono::nanoseconds monotonic_time() override;
    // The names in `dir`, whatever the faults set for listing it; list_folder adds those.
    void visit_names(const std::string& dir, const std::function<bool(std::string_view)>& visit);
    std::optional<FileId> file_id(const std::string& path) override;
    std::string real_path(const std::string& path) override;
    OpenedFolder open_folder(const std::string& dir) override;
    OpenedFile open_file(const std::string& path, FileAccess access) override;
    // A copy that will take the place of the held file at `path`.
    OpenedReplacement start_copy(const std::string& path);
    IoStatus write_stdout(std::string_view bytes) override {
        if (stdout_fails) {
            return IoStatus::failure("No space left on device");
        }
        out += bytes;
        transcript += bytes;
        return IoStatus::success();
    }
    void ring_bell() override {
        ++bells;
        transcript += '\a';
    }
    std::unique_ptr<Helper> start_helper(const std::string& /*program*/,
                                         const std::vector<std::string>& arguments) override {
        return helpers ? helpers(arguments) : nullptr;
    }
    // Notes the first write into a file.
    void note_write() {
        if (!out_at_first_write) {
            out_at_first_write = out;
        }
    }

    // Gives `path` a new identity, as when another program put a new file under its name.
    void replace_identity(const std::string& path);
    // The identity of the file that `path` names, given on first asking.
    FileId identity(const std::string& path);
    // Consumes the write budget; gives how many of `wanted` bytes may be written.
    std::size_t allow_write(std::size_t wanted);
    // Fails once at `step` when that is the step chosen to fail.
    IoStatus step(CopyStep step, std::string_view reason);
    // The path with every link in it replaced by where it leads; nothing for a loop.
    std::optional<std::string> resolve(const std::string& path) const;
    // Held by every call that the program may make from several threads.
    std::unique_lock<std::recursive_mutex> guard() {
        return std::unique_lock<std::recursive_mutex>(mutex_);
    }

  private:
    std::recursive_mutex mutex_;
    std::map<std::string, std::uint64_t> ids_;
    std::uint64_t next_id_ = 1;
    int file_id_calls_ = 0;
};

}  // namespace pdrchk::testing
