/*
 * Turns the program's arguments into Settings, or into just an exit status when help, the version
 * or a usage error has been printed. Arguments go through CLI11 into Options and Settings, unless
 * none starts with a dash and they are taken as paths as they stand. What remains in Options is
 * then converted: settle fills in paths, formats, colour and order, clash_of refuses combinations,
 * and choose_codes merges the configuration file with the command line. These later steps read
 * what settle stored, so it has to come before them.
 */
#include "pdrlint/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "format/output.h"
#include "format/utf8.h"
#include "intake/config.h"
#include "layout/text.h"
#include "pdrlint/program.h"
#include "platform/system.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

constexpr unsigned kMaxJobs = 1024;
constexpr unsigned kMaxArchiveSeconds = 86400;
// Below this an archive reader cannot even map its libraries.
constexpr std::uint64_t kLeastArchiveMib = 64;
// 1024 * 1024 MiB is 1 TiB.
constexpr std::uint64_t kMostArchiveMib = 1024 * 1024;
constexpr std::string_view kStandardInputPath = "-";

// The options as CLI11 fills them, before they are read into Settings.
struct Options {
    std::vector<std::string> paths;
    std::string format = "text";
    std::string color = "auto";
    std::string report_format;
    std::string report_columns;
    std::string shard;
    // Optional, so that an option left out, which keeps the configuration's list, differs from one
    // given with an empty text.
    std::optional<std::string> select;
    std::optional<std::string> ignore;
    std::string config;
    bool no_config = false;
    bool sort = false;
    bool no_sort = false;
    bool quiet = false;
    unsigned archive_seconds = 10;
};

// CLI11 keeps references to the variables bound here and writes them during the parse, so options
// and settings must outlive it. Values that still need converting go to Options; those usable as
// they are go straight to Settings.
void add_output_options(CLI::App& app, Options& options, Settings& settings) {
    // Both spellings name one option. IsMember refuses other words during the parse, which lets
    // format_of treat whatever it does not recognise as text.
    app.add_option("--format,--output-format", options.format,
                   "output: text, json, sarif or github (workflow commands)")
        ->check(CLI::IsMember({"text", "json", "sarif", "github"}));
    app.add_option("--color", options.color, "colours in text output: auto, always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}));
    app.add_option("-o,--output-file", settings.output_file,
                   "write what would go to standard output to this file");
    app.add_flag("-q,--quiet", options.quiet,
                 "print only the findings: no closing lines, summary or progress line");
    app.add_flag("--statistics", settings.statistics,
                 "print one line per code with its count instead of the findings");
    app.add_flag("--list-codes", settings.list_codes,
                 "list every code with its severity and short text, and stop");
    app.add_option("--explain", settings.explain, "explain a code (such as PDR101) and stop");
}

void add_selection_options(CLI::App& app, Options& options, Settings& settings) {
    app.add_option("--select", options.select,
                   "show only these codes: a comma list, where a prefix (PDR5) is a group");
    app.add_option("--ignore", options.ignore,
                   "hide these codes (a comma list); an ignored error still fails the file");
    app.add_option("--config", options.config,
                   "read this configuration file instead of looking for pdrlint.toml");
    app.add_flag("--no-config", options.no_config, "read no configuration file");
    app.add_flag("--exit-zero", settings.exit_zero,
                 "exit with status 0 whatever is found (2 still tells a usage error)");
    app.add_flag("--warnings-as-errors", settings.warnings_as_errors,
                 "a shown warning makes the exit status 1");
}

void add_fix_options(CLI::App& app, Settings& settings) {
    app.add_flag("--fix", settings.fix,
                 "rewrite the file with the safe fixes (line ends, byte order mark, blanks, "
                 "punctuation), then report what remains; with - fix standard input to "
                 "standard output");
    app.add_flag("--diff", settings.diff,
                 "print the fixes as a unified diff; write nothing (with -: of standard input)");
    app.add_option("--stdin-filename", settings.stdin_filename,
                   "name standard input's text in findings; its folder is the one the file "
                   "list is compared with");
    app.add_flag("--unstamp", settings.unstamp,
                 "remove the verification stamp's three lines, so the file can be edited and "
                 "stamped again");
}

void add_intake_options(CLI::App& app, Options& options, Settings& settings) {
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
    app.add_option("--report-columns", options.report_columns,
                   "LIST: the report's columns, in order, or all (with the catalogue: "
                   "program_name, version, author_name, ...)");
    app.add_flag("--report-bom", settings.report_bom,
                 "start a CSV report with a UTF-8 byte order mark, for spreadsheets");
    // The range refuses 0 as well as more than 1024; without the option, jobs keeps its value from
    // Settings.
    app.add_option("-j,--jobs", settings.jobs, "worker threads (default: the processors)")
        ->check(CLI::Range(1U, kMaxJobs));
    app.add_flag("--sort", options.sort,
                 "print in path order (default when the output is not a terminal)");
    app.add_flag("--no-sort", options.no_sort, "print each description as it is done");
    app.add_flag("--summary-only", settings.summary_only,
                 "print only the summary (and write the report)");
    app.add_flag("--fail-fast", settings.fail_fast, "stop at the first failing description");
    app.add_flag("--require-stamp", settings.require_stamp,
                 "a description that passes unstamped counts as failing (unstamped)");
    app.add_option("--shard", options.shard,
                   "K/N: check only the submissions whose path hashes to shard K of N");
    app.add_flag("--merge", settings.merge,
                 "the PATHs are the sorted reports of shards: merge them into --report's file "
                 "as one run's");
    app.add_option("--archive-timeout", options.archive_seconds,
                   "seconds an archive may take to read (default 10); past them its row is "
                   "unreadable")
        ->check(CLI::Range(1U, kMaxArchiveSeconds));
    app.add_option("--archive-memory", settings.archive_memory_mib,
                   "MiB of address space an archive's reader may use (default 512)")
        ->check(CLI::Range(kLeastArchiveMib, kMostArchiveMib));
}

void add_options(CLI::App& app, Options& options, Settings& settings) {
    app.add_option("PATH", options.paths,
                   "description files, folders holding a README.PDR, or archives (default: "
                   "the README.PDR of the current folder); - reads standard input");
    // In groups: CLI11 compares each new option with every other of its group, so one flat
    // list of them all would cost a one-file run a fifth of its instructions.
    add_output_options(*app.add_option_group("Output"), options, settings);
    add_selection_options(*app.add_option_group("Choosing what is shown"), options, settings);
    add_fix_options(*app.add_option_group("Fixes"), settings);
    add_intake_options(*app.add_option_group("Trees and archives"), options, settings);
    app.add_flag("--lsp", settings.lsp,
                 "speak the Language Server Protocol on standard input and output, for an "
                 "editor; every other option is ignored");
    app.set_version_flag("--version", std::string(kVersion));
}

// An explicit --report-format wins; otherwise the extension decides, in upper or lower case.
// "out.ndjson" gives json, "out.csv" gives csv, and so does an empty name when no report was asked
// for.
ReportFormat report_format_of(const std::string& chosen, const std::string& file) {
    if (!chosen.empty()) {
        return chosen == "json" ? ReportFormat::json : ReportFormat::csv;
    }
    const std::string upper = upper_case(file);
    return upper.ends_with(".JSON") || upper.ends_with(".JSONL") || upper.ends_with(".NDJSON")
               ? ReportFormat::json
               : ReportFormat::csv;
}

// Prints the message to standard error and returns no Settings, so the caller has only the exit
// status to act on. The text may quote an argument, so it passes through printable_name first.
CommandLine usage_error(System& system, const std::string& what) {
    system.write_stderr("pdrlint: " + printable_name(what) + "\n" +
                        "Run pdrlint --help for the options.\n");
    return {std::nullopt, kExitTrouble};
}

Format format_of(const std::string& name) {
    if (name == "json") {
        return Format::json;
    }
    if (name == "sarif") {
        return Format::sarif;
    }
    return name == "github" ? Format::github : Format::text;
}

// A name as a glob that matches only itself.
std::string glob_escaped(std::string_view name) {
    std::string glob;
    for (const char c : name) {
        // A bracket class of one character stands for that character: "a[1].txt" becomes
        // "a[[]1].txt". A closing bracket needs no such wrapping, since every opening one has been
        // wrapped.
        if (c == '*' || c == '?' || c == '[') {
            glob += '[';
            glob += c;
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

bool set_in(System& system, const char* name) {
    const std::optional<std::string> value = system.environment_variable(name);
    return value.has_value() && !value->empty();
}

// FORCE_COLOR (any value but empty) and CLICOLOR_FORCE (any but "0") colour a pipe too;
// NO_COLOR wins over both, and TERM=dumb keeps a terminal plain.
bool colors_in_environment(System& system, ColorMode mode, bool stdout_terminal) {
    // Handles --color always or never, and NO_COLOR, before the forcing variables are looked at,
    // so FORCE_COLOR changes nothing once the option or NO_COLOR has decided.
    if (mode != ColorMode::automatic || set_in(system, "NO_COLOR")) {
        return use_color(mode, stdout_terminal, set_in(system, "NO_COLOR"));
    }
    const std::optional<std::string> clicolor = system.environment_variable("CLICOLOR_FORCE");
    // CLICOLOR_FORCE=0 does not turn colour off; it only fails to force it, and the terminal test
    // below decides.
    if (set_in(system, "FORCE_COLOR") || (clicolor && !clicolor->empty() && *clicolor != "0")) {
        return true;
    }
    const std::optional<std::string> term = system.environment_variable("TERM");
    return stdout_terminal && !(term && *term == "dumb");
}

// The folder whose configuration applies: the first PATH's, or standard input's name's.
std::string description_folder(System& system, const Settings& settings) {
    // front() needs a non-empty list, which settle ensures by adding an empty path when none was
    // given.
    const std::string& first = settings.paths.front();
    const std::string_view separators = system.path_style().separators;
    if (first == kStandardInputPath) {
        return directory_of(settings.stdin_filename, separators);
    }
    // An empty path is the current folder and is returned as it is, without asking the system.
    // Anything that path_kind does not call a folder gives the folder part of its name instead.
    if (first.empty() || system.path_kind(first) == PathKind::folder) {
        return first;
    }
    return directory_of(first, separators);
}

std::string home_of(System& system) {
    for (const char* name : {"HOME", "USERPROFILE"}) {
        if (std::optional<std::string> home = system.environment_variable(name);
            home && !home->empty()) {
            return *home;
        }
    }
    return {};
}

// The codes of an option, or the usage error that names the entry matching none.
std::optional<std::string> read_codes(const std::optional<std::string>& text,
                                      std::string_view option,
                                      std::optional<std::vector<std::string>>& codes) {
    if (!text) {
        // Leaves codes alone, so a list from the configuration stays in force when the option is
        // missing.
        return std::nullopt;
    }
    CodeList list = parse_code_list(*text);
    if (!list.unknown.empty()) {
        return std::string(option) + ": no such code: " + list.unknown +
               " (pdrlint --list-codes lists them)";
    }
    // Replaces the list instead of adding to it: --select PDR1 over a configured PDR5 leaves PDR1
    // alone.
    codes = std::move(list.prefixes);
    return std::nullopt;
}

// The files the run writes (-o, --report) may lie beside the description, as may their hidden
// copies while they are written: neither is the author's to list.
void exclude_own_files(System& system, Settings& settings) {
    const std::string_view separators = system.path_style().separators;
    for (const std::string* written : {&settings.output_file, &settings.report}) {
        // An empty name means the option was not given; without this test the patterns "" and
        // "..*" would be added for it.
        if (written->empty()) {
            continue;
        }
        // Exclusion goes by the bare name, so what directory_of returns is cut from the front. For
        // "report.csv" the two patterns are "report.csv" and ".report.csv.*".
        const std::string name = written->substr(directory_of(*written, separators).size());
        settings.exclude_files.push_back(glob_escaped(name));
        settings.exclude_files.push_back("." + glob_escaped(name) + ".*");
    }
}

// A vendor's strays (index.txt, *.sfv) are named once, in the intake's configuration: its
// exclude-files are passed over by the walk as --exclude's globs are, and so is the file itself.
void exclude_from_walk(System& system, const std::string& path, const Config& config,
                       Settings& settings) {
    // These are globs already and go in as written, after the ones from --exclude; the
    // configuration file's own name below is a literal, so it is escaped.
    settings.excludes.insert(settings.excludes.end(), config.exclude_files.begin(),
                             config.exclude_files.end());
    settings.excludes.push_back(
        glob_escaped(path.substr(directory_of(path, system.path_style().separators).size())));
}

// The configuration file's keys, then the command line's, which win over them. An error
// is the usage error's text.
std::optional<std::string> choose_codes(System& system, const Options& options,
                                        Settings& settings) {
    Config config;
    // --no-config wins over --config when both are given. find_config searches only when no file
    // is named, and finding none leaves config at its defaults.
    if (!options.no_config) {
        std::optional<std::string> path =
            options.config.empty()
                ? find_config(system, description_folder(system, settings), home_of(system))
                : std::optional(options.config);
        if (path) {
            ConfigReading reading = read_config(system, *path);
            if (!reading.config) {
                return reading.error;
            }
            config = std::move(*reading.config);
            // Copies config.exclude_files, so it has to run before that list is moved away further
            // down.
            exclude_from_walk(system, *path, config, settings);
        }
    }
    // The configured lists are the starting values, and read_codes overwrites each one whose
    // option was given. The two are handled apart: --select on the command line leaves a
    // configured ignore list in force.
    std::optional<std::vector<std::string>> select = std::move(config.select);
    std::optional<std::vector<std::string>> ignore = std::move(config.ignore);
    if (std::optional<std::string> error = read_codes(options.select, "--select", select)) {
        return error;
    }
    if (std::optional<std::string> error = read_codes(options.ignore, "--ignore", ignore)) {
        return error;
    }
    // select stays optional, keeping "no list given" apart from an empty list; a missing ignore
    // simply becomes an empty one.
    settings.selection.select = std::move(select);
    settings.selection.ignore = ignore.value_or(std::vector<std::string>());
    // This assignment replaces the whole vector, so exclude_own_files has to add its patterns
    // after it.
    settings.exclude_files = std::move(config.exclude_files);
    exclude_own_files(system, settings);
    return std::nullopt;
}

bool windows_text(const PathStyle& style) {
    return style.separators == kWindowsPaths.separators && style.names_ignore_case;
}

// What the options leave to the terminals and the environment.
void settle(System& system, const Options& options, Settings& settings) {
    settings.paths = options.paths;
    if (settings.paths.empty()) {
        settings.paths.emplace_back();  // the current folder
    }
    settings.format = format_of(options.format);
    settings.report_format = report_format_of(options.report_format, settings.report);
    settings.archive_timeout = std::chrono::seconds(options.archive_seconds);
    const std::optional<ColorMode> mode = parse_color_mode(options.color);
    // With -o the findings go to a file, so standard output counts as no terminal even when it is
    // one: unless an option or the environment says otherwise, colour goes off and sorting goes
    // on.
    const bool stdout_terminal = system.stdout_is_terminal() && settings.output_file.empty();
    // Only text output is coloured; FORCE_COLOR cannot put colour into JSON, SARIF or workflow
    // commands.
    settings.color =
        settings.format == Format::text &&
        colors_in_environment(system, mode.value_or(ColorMode::automatic), stdout_terminal);
    // Into a pipe the default is sorted, on a terminal it is not. --no-sort turns sorting off for
    // a pipe, and --sort wins if both are given.
    settings.sorted = options.sort || (!options.no_sort && !stdout_terminal);
    settings.findings_only = options.quiet;
    // Tests standard error, not standard output, so progress can still show when the findings are
    // piped away.
    settings.progress = !options.quiet && system.stderr_is_terminal();
    settings.crlf = windows_text(system.path_style());
}

// What the options cannot be together; empty when they can.
std::string clash_of(const Settings& settings) {
    // Looks for - anywhere in the list, since it may stand among other paths. The tests run in
    // order, and the first clash is the one reported.
    const bool from_input = std::find(settings.paths.begin(), settings.paths.end(),
                                      kStandardInputPath) != settings.paths.end();
    // So "--fix - a.pdr" is refused here, while "- a.pdr" without a fix or diff is accepted.
    if (from_input && settings.paths.size() > 1 && (settings.fix || settings.diff)) {
        return "--fix - and --diff - take standard input alone";
    }
    if (from_input && (settings.fix || settings.diff) && settings.format == Format::sarif) {
        return "--fix - and --diff - write the text to standard output, where a SARIF log "
               "cannot go too";
    }
    if (settings.unstamp && (settings.fix || settings.diff)) {
        return "--unstamp cannot be given with --fix or --diff";
    }
    // Goes by the format settle chose, so --report out.json --report-bom is refused even without
    // --report-format.
    if (settings.report_bom && settings.report_format != ReportFormat::csv) {
        return "--report-bom is for a CSV report";
    }
    if (settings.unstamp && from_input) {
        return "--unstamp rewrites a file; standard input has none";
    }
    return {};
}

}  // namespace

// A command line of paths alone, as an editor or a script runs pdrlint on a file, needs no
// parser: building CLI11's table of every option is two thirds of such a run's instructions.
bool names_paths_only(const std::vector<std::string>& arguments) {
    // A lone - starts with a dash too, so standard input goes through the parser. An empty
    // argument list counts as paths only, and settle then supplies the current folder.
    return std::none_of(arguments.begin(), arguments.end(),
                        [](const std::string& argument) { return argument.starts_with('-'); });
}

// Returns Settings for a run still to be carried out, or no Settings and the exit status of one
// that is already over.
CommandLine read_command_line(System& system) {
    Options options;
    Settings settings;
    std::vector<std::string> arguments = system.arguments();
    if (names_paths_only(arguments)) {
        options.paths = std::move(arguments);
    } else {
        CLI::App app{
            "Checks README.PDR program description files and shows every finding at once, "
            "where it is, why, and how to fix it; checks whole trees of submissions, folders "
            "and archives, with a report.",
            "pdrlint"};
        add_options(app, options, settings);
        std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
        try {
            // Help and version arrive as exceptions derived from ParseError, so their handlers
            // must stand before the general one; otherwise asking for help would be reported as a
            // usage error.
            app.parse(arguments);
        } catch (const CLI::CallForHelp&) {
            return {std::nullopt, written(system, system.write_stdout(app.help()))};
        } catch (const CLI::CallForVersion&) {
            return {std::nullopt,
                    written(system, system.write_stdout(std::string(kVersion) + "\n"))};
        } catch (const CLI::ParseError& error) {
            return usage_error(system, error.what());
        }
    }
    // Comes after the parse, so a malformed option beside --lsp is still refused, but before
    // settle, so paths, formats and codes are not worked out.
    if (settings.lsp) {
        // The server reads the configuration of each file it is given where that file lies.
        return {std::move(settings), kExitClean};
    }
    if (!options.shard.empty()) {
        settings.shard = parse_shard(options.shard);
        if (!settings.shard) {
            return usage_error(system, "--shard takes K/N with 1 <= K <= N");
        }
    }
    settle(system, options, settings);
    if (!options.report_columns.empty()) {
        std::string unknown;
        std::optional<ReportColumns> columns =
            parse_report_columns(options.report_columns, unknown);
        if (!columns) {
            return usage_error(system, "--report-columns: no such column: " + unknown +
                                           " (the columns are " + column_names() + ", or all)");
        }
        settings.report_columns = std::move(*columns);
    }
    if (const std::string clash = clash_of(settings); !clash.empty()) {
        return usage_error(system, clash);
    }
    // Last, because it may read a configuration file: a command line refused above costs no such
    // read. It also needs settings.paths, whose first entry decides where a search starts.
    if (const std::optional<std::string> error = choose_codes(system, options, settings)) {
        return usage_error(system, *error);
    }
    return {std::move(settings), kExitClean};
}

}  // namespace pdrchk::lint
