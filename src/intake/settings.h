// The settings of one pdrlint run, as its command line gave them, and the shards that split an
// intake between machines.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/output.h"
#include "format/report.h"
#include "intake/selection.h"

namespace pdrchk::lint {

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
    bool list_codes = false;
    std::string report;
    ReportFormat report_format = ReportFormat::csv;
    ReportColumns report_columns = default_report_columns();
    bool report_bom = false;  // a CSV report starts with UTF-8's byte order mark
    std::optional<Shard> shard;
    bool sorted = true;
    bool progress = false;
    unsigned jobs = 0;  // 0: one for each processor
    bool fix = false;
    bool diff = false;
    bool recursive = false;
    bool follow = false;
    std::vector<std::string> excludes;  // --exclude: names the walk passes over
    bool summary_only = false;
    bool fail_fast = false;
    bool require_stamp = false;
    std::chrono::seconds archive_timeout{10};  // for each archive's reader
    std::uint64_t archive_memory_mib = 512;    // each archive reader's address space
    bool unstamp = false;
    bool merge = false;  // --merge: the PATHs are shards' reports, merged into --report
    // What is shown: the codes (--select, --ignore, the configuration), only the findings
    // (--quiet), or only their counts (--statistics).
    CodeSelection selection;
    bool findings_only = false;
    bool statistics = false;
    // The exit status: 0 whatever was found (--exit-zero), or 1 for a shown warning too.
    bool exit_zero = false;
    bool warnings_as_errors = false;
    // Globs of folder entries the file list's cross-check ignores, beside the built-in ones.
    std::vector<std::string> exclude_files;
    std::string output_file;     // standard output's text goes here instead (-o)
    std::string stdin_filename;  // how standard input's text is named, and where it lies
    bool crlf = false;           // text lines end in CR LF, as on Windows
    bool lsp = false;            // --lsp: serve the language server protocol instead

    // A run over more than one description, or one asked to account for them, ends with the
    // summary line.
    bool batch() const;
};

// Whether `relative`, a submission's path below its PATH, belongs to the shard: FNV-1a over
// the path with "/" between folders, the same on every system and machine.
bool in_shard(std::string_view relative, const Shard& shard, std::string_view separators);

// "K/N" with 1 <= K <= N.
std::optional<Shard> parse_shard(std::string_view text);

}  // namespace pdrchk::lint
