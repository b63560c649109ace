#include "pdrlint/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "format/output.h"
#include "format/utf8.h"
#include "layout/text.h"
#include "pdrlint/program.h"
#include "platform/system.h"

namespace pdrchk::lint {
namespace {

constexpr unsigned kMaxJobs = 1024;
constexpr unsigned kMaxArchiveSeconds = 86400;
// Below this an archive reader cannot even map its libraries.
constexpr std::uint64_t kLeastArchiveMib = 64;
constexpr std::uint64_t kMostArchiveMib = 1024 * 1024;

// The options as CLI11 fills them, before they are read into Settings.
struct Options {
    std::vector<std::string> paths;
    std::string format = "text";
    std::string color = "auto";
    std::string report_format;
    std::string shard;
    bool sort = false;
    bool no_sort = false;
    bool quiet = false;
    unsigned archive_seconds = 10;
};

void add_options(CLI::App& app, Options& options, Settings& settings) {
    app.add_option("PATH", options.paths,
                   "description files, folders holding a README.PDR, or archives (default: "
                   "the README.PDR of the current folder)");
    app.add_option("--format", options.format, "output: text, json or sarif")
        ->check(CLI::IsMember({"text", "json", "sarif"}));
    app.add_option("--color", options.color, "colours in text output: auto, always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}));
    app.add_option("--explain", settings.explain, "explain a code (such as PDR101) and stop");
    app.add_flag("--fix", settings.fix,
                 "rewrite the file with the safe fixes (line ends, byte order mark, blanks, "
                 "punctuation), then report what remains");
    app.add_flag("--diff", settings.diff, "print the fixes as a unified diff; write nothing");
    app.add_flag("-r,--recursive", settings.recursive,
                 "check every folder below each PATH that holds a README.PDR, and every "
                 "archive");
    app.add_flag("--follow", settings.follow, "follow symbolic links to folders");
    app.add_option("--exclude", settings.excludes,
                   "GLOB: with -r, pass over files and folders of such names (repeatable)");
    app.add_option("--report", settings.report,
                   "write one row per submission to this file, once the run is over");
    app.add_option("--report-format", options.report_format,
                   "csv or json (default: by the report's extension, else csv)")
        ->check(CLI::IsMember({"csv", "json"}));
    app.add_option("-j,--jobs", settings.jobs, "worker threads (default: the processors)")
        ->check(CLI::Range(1U, kMaxJobs));
    app.add_flag("--sort", options.sort,
                 "print in path order (default when the output is not a terminal)");
    app.add_flag("--no-sort", options.no_sort, "print each description as it is done");
    app.add_flag("-q,--quiet", options.quiet, "no progress line");
    app.add_flag("--summary-only", settings.summary_only,
                 "print only the summary (and write the report)");
    app.add_flag("--fail-fast", settings.fail_fast, "stop at the first failing description");
    app.add_flag("--require-stamp", settings.require_stamp,
                 "a description that passes unstamped counts as failing (unstamped)");
    app.add_option("--shard", options.shard,
                   "K/N: check only the submissions whose path hashes to shard K of N");
    app.add_option("--archive-timeout", options.archive_seconds,
                   "seconds an archive may take to read (default 10); past them its row is "
                   "unreadable")
        ->check(CLI::Range(1U, kMaxArchiveSeconds));
    app.add_option("--archive-memory", settings.archive_memory_mib,
                   "MiB of address space an archive's reader may use (default 512)")
        ->check(CLI::Range(kLeastArchiveMib, kMostArchiveMib));
    app.set_version_flag("--version", std::string(kVersion));
}

ReportFormat report_format_of(const std::string& chosen, const std::string& file) {
    if (!chosen.empty()) {
        return chosen == "json" ? ReportFormat::json : ReportFormat::csv;
    }
    const std::string upper = upper_case(file);
    return upper.ends_with(".JSON") || upper.ends_with(".JSONL") || upper.ends_with(".NDJSON")
               ? ReportFormat::json
               : ReportFormat::csv;
}

CommandLine usage_error(System& system, const std::string& what) {
    system.write_stderr("pdrlint: " + printable_name(what) + "\n" +
                        "Run pdrlint --help for the options.\n");
    return {std::nullopt, kExitTrouble};
}

// What the options leave to the terminals and the environment.
void settle(System& system, const Options& options, Settings& settings) {
    settings.paths = options.paths;
    if (settings.paths.empty()) {
        settings.paths.emplace_back();  // the current folder
    }
    settings.format = options.format == "json"    ? Format::json
                      : options.format == "sarif" ? Format::sarif
                                                  : Format::text;
    settings.report_format = report_format_of(options.report_format, settings.report);
    settings.archive_timeout = std::chrono::seconds(options.archive_seconds);
    const std::optional<ColorMode> mode = parse_color_mode(options.color);
    const std::optional<std::string> no_color = system.environment_variable("NO_COLOR");
    const bool stdout_terminal = system.stdout_is_terminal();
    settings.color = settings.format == Format::text &&
                     use_color(mode.value_or(ColorMode::automatic), stdout_terminal,
                               no_color.has_value() && !no_color->empty());
    settings.sorted = options.sort || (!options.no_sort && !stdout_terminal);
    settings.progress = !options.quiet && system.stderr_is_terminal();
}

}  // namespace

CommandLine read_command_line(System& system) {
    CLI::App app{
        "Checks README.PDR program description files and shows every finding at once, where "
        "it is, why, and how to fix it; checks whole trees of submissions, folders and "
        "archives, with a report.",
        "pdrlint"};
    Options options;
    Settings settings;
    add_options(app, options, settings);
    std::vector<std::string> arguments = system.arguments();
    std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
    try {
        app.parse(arguments);
    } catch (const CLI::CallForHelp&) {
        return {std::nullopt, written(system, system.write_stdout(app.help()))};
    } catch (const CLI::CallForVersion&) {
        return {std::nullopt, written(system, system.write_stdout(std::string(kVersion) + "\n"))};
    } catch (const CLI::ParseError& error) {
        return usage_error(system, error.what());
    }
    if (!options.shard.empty()) {
        settings.shard = parse_shard(options.shard);
        if (!settings.shard) {
            return usage_error(system, "--shard takes K/N with 1 <= K <= N");
        }
    }
    settle(system, options, settings);
    return {std::move(settings), kExitClean};
}

}  // namespace pdrchk::lint
