// An in-memory System: files and folders in a map, captured standard output, counted bells,
// a chosen own path and version, and writes that can be made to fail after a number of bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/system.h"

namespace pdrchk::testing {

class FakeSystem final : public System {
  public:
    // Paths use "\" as on DOS unless a test chooses otherwise; the current folder is "".
    std::uint16_t version = 622;
    std::string reported_own_path = "C:\\TOOLS\\PDRCHK.EXE";
    std::string separators = "\\";
    bool ignore_case = false;
    std::string tail;

    std::map<std::string, std::string> files;
    std::set<std::string> directories;    // paths that exist but are not regular files
    std::set<std::string> unreadable;     // exist, but cannot be opened
    std::set<std::string> failing_reads;  // open, but every read fails
    std::set<std::string> read_only;      // cannot be opened for writing
    // Bytes that writes may still put into files before a write fails part way; unlimited
    // when empty. Writes after the failure succeed again (the undo needs them).
    std::optional<std::size_t> write_budget;
    bool fail_sync = false;
    std::size_t read_chunk = 4096;  // the most bytes one read gives

    std::string out;  // everything written to standard output
    int bells = 0;
    int update_opens = 0;

    std::uint16_t os_version() override { return version; }
    std::string own_path() override { return reported_own_path; }
    std::string_view path_separators() const override { return separators; }
    bool file_names_ignore_case() const override { return ignore_case; }
    std::string command_tail() override { return tail; }
    bool is_regular_file(const std::string& path) override { return files.count(path) != 0; }
    std::vector<std::string> directory_entries(const std::string& dir) override;
    std::unique_ptr<InputFile> open_for_reading(const std::string& path) override;
    OpenedUpdateFile open_for_update(const std::string& path) override;
    void write_stdout(std::string_view bytes) override { out += bytes; }
    void ring_bell() override { ++bells; }

    // Consumes the write budget; gives how many of `wanted` bytes may be written.
    std::size_t allow_write(std::size_t wanted);
};

}  // namespace pdrchk::testing
