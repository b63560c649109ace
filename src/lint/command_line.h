// pdrlint's command line, read with CLI11 into the settings of one run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdrchk {
class System;
}

namespace pdrchk::lint {

inline constexpr std::string_view kVersion = "pdrlint 1.0B";

enum class Format { text, json, sarif };
enum class ReportFormat { csv, json };

// --shard K/N, held from 0.
struct Shard {
    std::uint64_t index = 0;
    std::uint64_t count = 1;
};

struct Settings {
    std::vector<std::string> paths;  // never empty: "" stands for the current folder
    Format format = Format::text;
    bool color = false;
    std::string explain;
    std::string report;
    ReportFormat report_format = ReportFormat::csv;
    std::optional<Shard> shard;
    bool sorted = true;
    bool progress = false;
    unsigned jobs = 0;  // 0: one for each processor
    bool fix = false;
    bool diff = false;
    bool recursive = false;
    bool follow = false;
    bool summary_only = false;
    bool fail_fast = false;
    bool require_stamp = false;

    // A run over more than one description, or one asked to account for them, ends with the
    // summary line.
    bool batch() const;
};

// The settings, or the exit status of a run that ends with the command line: --help,
// --version, or a usage error already written to standard error.
struct CommandLine {
    std::optional<Settings> settings;
    int exit_status = 0;
};

CommandLine read_command_line(System& system);

// Whether `relative`, a submission's path below its PATH, belongs to the shard: FNV-1a over
// the path with "/" between folders, the same on every system and machine.
bool in_shard(std::string_view relative, const Shard& shard, std::string_view separators);

// "K/N" with 1 <= K <= N.
std::optional<Shard> parse_shard(std::string_view text);

}  // namespace pdrchk::lint
