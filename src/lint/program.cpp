/*
 * Runs the pdrlint command from its arguments to its exit status. A producer turns each PATH into
 * jobs, a pool's workers check them, and what a job gave travels back in a value of its own, which
 * one receiving step prints, tallies and adds to the report. Workers write their results only into
 * that value, so the running totals are touched in one place. The order matters at both ends: the
 * options are parsed and the report file opened before any checking, and the SARIF log, the
 * summary line and the report are finished only once the pool has ended.
 */
#include "lint/program.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "checks/message_table.h"
#include "layout/text.h"
#include "lint/archive_scan.h"
#include "lint/description_text.h"
#include "lint/fixes.h"
#include "lint/lint_description.h"
#include "lint/ordered_pool.h"
#include "lint/output.h"
#include "lint/report.h"
#include "lint/tree_walk.h"
#include "lint/unified_diff.h"
#include "platform/system.h"
#include "run/start_up.h"
#include "stamp/stamp_writer.h"

namespace pdrchk::lint {
namespace {

// "-" on the command line names standard input, shown in findings as "<stdin>".
constexpr std::string_view kStandardInputPath = "-";
constexpr std::string_view kStandardInputName = "<stdin>";
// More than any description holds: the reading judges what lies past its bounds anyway.
constexpr std::size_t kMaxStandardInputBytes = 1024 * 1024;
// Printed by --version and handed to the SARIF log as well, so both name the same tool.
constexpr std::string_view kVersion = "pdrlint 1.0B";
constexpr std::string_view kInformationUri = "";
// A file larger than this is not rewritten by --fix: no description comes near it.
constexpr std::uint64_t kMaxFixedFileBytes = 1024 * 1024;

enum class Format { text, json, sarif };
enum class ReportFormat { csv, json };

// Redrawn at most this often, and only on a terminal.
constexpr std::chrono::milliseconds kProgressTick{100};
// How long a worker waits for another program's lock on a description. The message check_file
// gives when the wait runs out names the time itself, so the two must change together.
constexpr std::chrono::seconds kLockWait{10};
constexpr double kNanosecondsPerSecond = 1e9;
// The 64-bit FNV-1a starting value and, below, its prime. Changing either moves paths to other
// shards, so runs that split one tree between them must agree on both.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

// The command line as CLI11 fills it in, with the defaults for what is not given. The strings for
// format, color and shard are only raw input: parse turns them into typed members, and the later
// steps read those.
struct Options {
    std::vector<std::string> files;
    std::string format = "text";
    std::string color = "auto";
    std::string explain;
    std::string report;
    std::string report_format;
    std::string shard;
    bool sort = false;
    bool no_sort = false;
    unsigned jobs = 0;
    bool fix = false;
    bool diff = false;
    bool recursive = false;
    bool follow = false;
    bool quiet = false;
    bool summary_only = false;
    bool fail_fast = false;
    bool require_stamp = false;
};

// One part of a split run. "2/3" on the command line becomes index 1 and count 3, which fits the
// remainder of a hash divided by the count.
struct Shard {
    std::uint64_t index = 0;  // from 0
    std::uint64_t count = 1;
};

// One thing to check, found on the command line or by the walk.
struct Job {
    // The kind settles which check_job branch runs, and so whether a job can add to the folder or
    // archive count, whether its PATH counts as read, and what row it gives.
    enum class Kind {
        description,     // `path` is a description in the folder `folder`
        named_file,      // a regular file the command line names: a description or an archive
        candidate,       // a regular file found by the walk: checked when it is an archive
        unlistable,      // a folder that cannot be listed
        loop,            // a link back into the walk
        trouble,         // a PATH that names nothing to read
        no_description,  // a folder PATH without a README.PDR
        standard_input,  // "-": one description read from standard input
    };
    Kind kind = Kind::description;
    std::string path;
    std::string folder;
    // Filled in for the kinds that report trouble instead of being checked. It is used twice, in
    // the message on standard error and in the report's row.
    std::string reason;
    std::size_t path_index = 0;  // which PATH it came from
};

// Findings and source lines of one description, kept until the run ends, because the SARIF log is
// written in one piece.
struct SarifEntry {
    std::vector<LintFinding> findings;
    LineStore lines;
};

// What checking one job gave: its output, whole, and its rows.
struct Checked {
    // Held back here instead of being printed by the worker, so that the lines of two descriptions
    // checked at the same time cannot mix.
    std::string out;
    std::string err;
    std::vector<ReportRow> rows;
    std::vector<SarifEntry> sarif;
    int folders = 0;
    int archives = 0;
    // An unreadable description leaves this false. If no PATH was read or walked, the run ends
    // with the trouble status.
    bool read = false;         // something of its PATH was read
    bool no_archives = false;  // an archive, in a build that cannot read archives
    std::size_t path_index = 0;
    std::string current;  // what the progress line names
};

// FNV-1a over the path with "/" between folders, the same on every system and machine.
std::uint64_t path_hash(std::string_view path, std::string_view separators) {
    std::uint64_t hash = kFnvOffset;
    for (const char c : path) {
        // The separators of the running system become "/" before hashing, so "a\README.PDR" on a
        // system that separates with a backslash hashes like "a/README.PDR" elsewhere. Without
        // this, machines of different kinds would split the same tree differently.
        const char byte = separators.find(c) != std::string_view::npos ? '/' : c;
        hash = (hash ^ static_cast<unsigned char>(byte)) * kFnvPrime;
    }
    return hash;
}

// Gives nothing unless the text is K/N with 1 <= K <= N, so a count that comes out of here is at
// least 1 and in_shard can divide by it. "3/3" gives index 2 of 3; "0/3", "4/3" and "3" are
// refused.
std::optional<Shard> parse_shard(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
        // At most nine digits keeps the value below a thousand million, so std::stoull cannot
        // throw for being out of range, and the digit test keeps out the signs and blanks it would
        // accept.
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        return std::stoull(std::string(digits));
    };
    const std::optional<std::uint64_t> k = number(text.substr(0, slash));
    const std::optional<std::uint64_t> n = number(text.substr(slash + 1));
    if (!k || !n || *k < 1 || *k > *n) {
        return std::nullopt;
    }
    return Shard{*k - 1, *n};
}

// A format chosen by option wins over the file's name. Otherwise the ending decides, in any mix of
// cases: "rows.JsonL" gives JSON, while "rows.txt" or a name without an ending gives CSV.
ReportFormat report_format_of(const std::string& chosen, const std::string& file) {
    if (!chosen.empty()) {
        return chosen == "json" ? ReportFormat::json : ReportFormat::csv;
    }
    const std::string upper = upper_case(file);
    return upper.ends_with(".JSON") || upper.ends_with(".JSONL") || upper.ends_with(".NDJSON")
               ? ReportFormat::json
               : ReportFormat::csv;
}

class Linter {
  public:
    explicit Linter(System& system) : system_(system) {}

    // Gives the exit status. A usage error, --help, --version and --explain end the run before any
    // file is opened.
    int run() {
        std::optional<int> usage = parse();
        if (usage) {
            return *usage;
        }
        if (!options_.explain.empty()) {
            return explain(options_.explain);
        }
        if (options_.files.empty()) {
            // An empty name stands for the current folder. produce_path takes it for a folder
            // without asking the system, and leaves it empty so that the paths built from it stay
            // relative.
            options_.files.emplace_back();  // the current folder
        }
        // Opened before the scan, so that a report which cannot be written stops the run at once
        // and not after hours of checking.
        if (!options_.report.empty() && !start_report()) {
            return kExitTrouble;
        }
        // Must be set before scan, since the progress line and the summary both measure from it.
        started_ = system_.monotonic_time();
        scan();
        // The line has to go before anything more is printed, or the summary would land on top of
        // it on a terminal.
        erase_progress();
        if (format_ == Format::sarif) {
            write_sarif();
        }
        if (batch() && format_ == Format::text) {
            out_ += summary_line(tally_, seconds_since(started_)) + "\n";
        }
        flush();
        // Finished before the exit status is worked out, because a report that could not be
        // written turns even a clean run into trouble.
        const bool report_written = finish_report();
        return exit_status(report_written);
    }

  private:
    // Gives an exit status when the run is to stop here, and nothing when it is to go on. Only in
    // that second case are format_, color_, sorted_ and progress_ settled.
    std::optional<int> parse() {
        CLI::App app{
            "Checks README.PDR program description files and shows every finding at "
            "once, where it is, why, and how to fix it; checks whole trees of submissions, "
            "folders and archives, with a report.",
            "pdrlint"};
        app.add_option("PATH", options_.files,
                       "description files, folders holding a README.PDR, or archives (default: "
                       "the README.PDR of the current folder)");
        app.add_option("--format", options_.format, "output: text, json or sarif")
            ->check(CLI::IsMember({"text", "json", "sarif"}));
        app.add_option("--color", options_.color, "colours in text output: auto, always, never")
            ->check(CLI::IsMember({"auto", "always", "never"}));
        app.add_option("--explain", options_.explain, "explain a code (such as PDR101) and stop");
        app.add_flag("--fix", options_.fix,
                     "rewrite the file with the safe fixes (line ends, byte order mark, blanks, "
                     "punctuation), then report what remains");
        app.add_flag("--diff", options_.diff, "print the fixes as a unified diff; write nothing");
        app.add_flag("-r,--recursive", options_.recursive,
                     "check every folder below each PATH that holds a README.PDR, and every "
                     "archive");
        app.add_flag("--follow", options_.follow, "follow symbolic links to folders");
        app.add_option("--report", options_.report,
                       "write one row per submission to this file, once the run is over");
        app.add_option("--report-format", options_.report_format,
                       "csv or json (default: by the report's extension, else csv)")
            ->check(CLI::IsMember({"csv", "json"}));
        app.add_option("-j,--jobs", options_.jobs, "worker threads (default: the processors)")
            ->check(CLI::Range(1U, kMaxJobs));
        app.add_flag("--sort", options_.sort,
                     "print in path order (default when the output is not a terminal)");
        app.add_flag("--no-sort", options_.no_sort, "print each description as it is done");
        app.add_flag("-q,--quiet", options_.quiet, "no progress line");
        app.add_flag("--summary-only", options_.summary_only,
                     "print only the summary (and write the report)");
        app.add_flag("--fail-fast", options_.fail_fast, "stop at the first failing description");
        app.add_flag("--require-stamp", options_.require_stamp,
                     "a description that passes unstamped counts as failing (unstamped)");
        app.add_option("--shard", options_.shard,
                       "K/N: check only the submissions whose path hashes to shard K of N");
        app.set_version_flag("--version", std::string(kVersion));
        std::vector<std::string> arguments = system_.arguments();
        std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
        try {
            app.parse(arguments);
        } catch (const CLI::CallForHelp&) {
            system_.write_stdout(app.help());
            return kExitClean;
        } catch (const CLI::CallForVersion&) {
            system_.write_stdout(std::string(kVersion) + "\n");
            return kExitClean;
        } catch (const CLI::ParseError& error) {
            return usage_error(error.what());
        }
        if (!options_.shard.empty()) {
            shard_ = parse_shard(options_.shard);
            if (!shard_) {
                return usage_error("--shard takes K/N with 1 <= K <= N");
            }
        }
        // The IsMember checks above have already refused other words, so what is neither json nor
        // sarif is text.
        format_ = options_.format == "json"    ? Format::json
                  : options_.format == "sarif" ? Format::sarif
                                               : Format::text;
        const std::optional<ColorMode> mode = parse_color_mode(options_.color);
        const std::optional<std::string> no_color = system_.environment_variable("NO_COLOR");
        const bool stdout_terminal = system_.stdout_is_terminal();
        // Colour belongs to text output alone, as escape codes would spoil JSON and SARIF.
        // NO_COLOR counts only when it is set to something; an empty value is taken as not set.
        color_ = format_ == Format::text &&
                 use_color(mode.value_or(ColorMode::automatic), stdout_terminal,
                           no_color.has_value() && !no_color->empty());
        // --sort is tested first, so it wins when both options are given. With neither, output to
        // a terminal comes as it is done, and output to a file or a pipe comes in path order.
        sorted_ = options_.sort || (!options_.no_sort && !stdout_terminal);
        // Depends on standard error, not standard output: with findings sent to a file, the
        // progress line still shows on the terminal.
        progress_ = !options_.quiet && system_.stderr_is_terminal();
        return std::nullopt;
    }

    int usage_error(const std::string& what) {
        system_.write_stderr("pdrlint: " + printable(what) + "\n" +
                             "Run pdrlint --help for the options.\n");
        return kExitTrouble;
    }

    int explain(const std::string& id) {
        // Upper-cased first, so "pdr101" finds the same code as "PDR101".
        const std::optional<FindingCode> code = code_of_id(upper_case(id));
        if (!code) {
            system_.write_stderr("pdrlint: no such code: " + printable(id) + "\n");
            return kExitTrouble;
        }
        const FindingHelp& help = help_of(*code);
        std::string text = std::string(code_id(*code)) + ": " + general_message(*code) + " (" +
                           (help.severity == pdrchk::Severity::error ? "error" : "warning") +
                           ")\n\n" + std::string(help.explanation) +
                           "\n\nFix: " + std::string(help.fix) + "\n";
        system_.write_stdout(text);
        return kExitClean;
    }

    // A run over more than one description, or one asked to account for them, ends with the
    // summary line.
    bool batch() const {
        return options_.recursive || options_.files.size() > 1 || !options_.report.empty() ||
               options_.summary_only;
    }

    // --- the report ----------------------------------------------------------------------

    bool start_report() {
        report_format_ = report_format_of(options_.report_format, options_.report);
        OpenedReplacement opened = system_.start_new_file(options_.report);
        if (!opened.replacement) {
            system_.write_stderr("pdrlint: " + printable(options_.report) +
                                 ": cannot be written (" + opened.status.reason() + ")\n");
            return false;
        }
        report_file_ = std::move(opened.replacement);
        if (report_format_ == ReportFormat::csv) {
            // The CSV header only joins the buffer here. It reaches the file with the first flush,
            // so even a run without a single row leaves a report with its header.
            append_csv_header(report_rows_);
        }
        return true;
    }

    // Rows go into the hidden new file as they come, so memory does not grow with them; the
    // report appears under its name, whole, only here.
    void add_report_row(const ReportRow& row) {
        if (!report_file_) {
            return;
        }
        if (report_format_ == ReportFormat::csv) {
            append_csv_row(report_rows_, row);
        } else {
            append_json_row(report_rows_, row);
        }
        // Rows gather until 64 KiB are waiting, so a large tree costs a few large writes instead
        // of one for each submission.
        if (report_rows_.size() >= kReportBuffer) {
            flush_report();
        }
    }

    // After the first failure nothing more is appended, and the status keeps that first reason for
    // finish_report. The rows are cleared even then, so a full disk does not make the buffer grow
    // for the rest of the run.
    void flush_report() {
        if (report_status_.ok() && !report_rows_.empty()) {
            report_status_ = report_file_->append(report_rows_);
        }
        report_rows_.clear();
    }

    // True when the report is in place or none was asked for; false after a message when any write
    // or step failed.
    bool finish_report() {
        if (!report_file_) {
            return true;
        }
        flush_report();
        // The order is what makes the report whole: the rows are flushed to disk, then the file
        // gets its name, then the folder holding that name is flushed. The first step to fail
        // stops the later ones, so a report with lost rows is never committed.
        for (const auto step :
             {&Replacement::sync, &Replacement::commit, &Replacement::sync_folder}) {
            if (report_status_.ok()) {
                report_status_ = ((*report_file_).*step)();
            }
        }
        report_file_.reset();
        if (!report_status_.ok()) {
            system_.write_stderr("pdrlint: " + printable(options_.report) +
                                 ": the report was not written (" + report_status_.reason() +
                                 ")\n");
        }
        return report_status_.ok();
    }

    // --- finding the jobs ----------------------------------------------------------------

    void scan() {
        // One mark for each PATH, sized before the pool starts, so that no thread ever makes these
        // vectors grow while another is using them.
        paths_walked_.assign(options_.files.size(), 0);
        paths_read_.assign(options_.files.size(), 0);
        unsigned workers = options_.jobs != 0 ? options_.jobs : system_.processor_count();
        if (!options_.recursive) {
            // Without -r there is one job per PATH: more threads would only cost their start.
            const auto paths =
                static_cast<unsigned>(std::max<std::size_t>(1, options_.files.size()));
            // On 8 processors with 2 PATHs this gives 2 workers, and a single PATH gives one. With
            // -r the number of jobs is not known yet, so the full number stays.
            workers = std::min(workers, paths);
        }
        using Pool = OrderedPool<Job, Checked>;
        Pool pool(workers, sorted_, kProgressTick);
        pool.run(Pool::Steps{
            [this](const Pool::Push& push) { produce(push); },
            [this](Job& job) { return work(job); },
            [this](Checked& checked) { return receive(checked); },
            [this] { draw_progress(); },
        });
    }

    // Feeds the pool from the PATHs in the order they were given. Each job passes through a
    // wrapper that counts it first, which is where the total on the progress line comes from.
    void produce(const std::function<bool(Job)>& push) {
        const std::function<bool(Job)> counted = [&](Job job) {
            ++found_;
            return push(std::move(job));
        };
        try {
            for (std::size_t index = 0; index < options_.files.size(); ++index) {
                // False means the pool takes no more jobs, as after --fail-fast stopped the run,
                // so the remaining PATHs are not looked at.
                if (!produce_path(index, counted)) {
                    return;
                }
            }
        } catch (const std::bad_alloc&) {
            // Running out of memory here must not end the run silently: it becomes a job with no
            // path, which check_job turns into a message without a report row. Index 0 is valid
            // because run makes sure there is at least one PATH.
            counted({Job::Kind::trouble, {}, {}, "out of memory", 0});
        }
    }

    // The hash covers only the part below the PATH, so a tree mounted as "/a/subs/" on one machine
    // and "/mnt/subs/" on another is split the same way: both hash "x/README.PDR". The bound on
    // the prefix keeps substr from throwing when the root is the longer string. An archive found
    // by the walk is hashed by its own path, so its descriptions stay together in one shard.
    bool in_shard(const std::string& path, std::string_view root) const {
        if (!shard_) {
            return true;
        }
        const std::string_view relative =
            std::string_view(path).substr(std::min(root.size(), path.size()));
        return path_hash(relative, system_.path_style().separators) % shard_->count ==
               shard_->index;
    }

    // Gives false only when the pool wants no more jobs. What lies outside the shard gives true,
    // so that the search goes on. Standard input and a PATH that names nothing readable are pushed
    // without a shard test, so each shard's run reports them.
    bool produce_path(std::size_t index, const std::function<bool(Job)>& push) {
        const std::string& name = options_.files[index];
        if (name == kStandardInputPath) {
            return push(
                {Job::Kind::standard_input, std::string(kStandardInputName), {}, {}, index});
        }
        const PathStyle paths = system_.path_style();
        const PathKind kind = name.empty() ? PathKind::folder : system_.path_kind(name);
        if (kind == PathKind::regular_file) {
            if (!in_shard(name, name)) {
                return true;
            }
            return push(
                {Job::Kind::named_file, name, directory_of(name, paths.separators), {}, index});
        }
        if (kind == PathKind::missing || kind == PathKind::other) {
            return push({Job::Kind::trouble,
                         name,
                         {},
                         kind == PathKind::missing
                             ? "no such file or folder"
                             : "not a regular file (a pipe or a device is never read)",
                         index});
        }
        std::string folder = name;
        // Names are joined on by plain concatenation further on, so "subs" has to become "subs/"
        // first, or its files would be looked for as "subsREADME.PDR". An empty folder stays
        // empty, since a separator alone would mean the root.
        if (!folder.empty() && paths.separators.find(folder.back()) == std::string::npos) {
            folder += paths.separators.front();
        }
        if (!options_.recursive) {
            if (std::optional<std::string> found = locate_description(system_, folder)) {
                // Outside the shard the left side is already true, so nothing is pushed and the
                // search simply goes on.
                return !in_shard(*found, folder) ||
                       push({Job::Kind::description, *found, folder, {}, index});
            }
            return !in_shard(folder, folder) ||
                   push({Job::Kind::no_description, name.empty() ? "." : name, folder,
                         "no README.PDR in this folder", index});
        }
        // Marked before the walk begins, so a folder that was searched and holds no submission
        // does not count as a PATH that could not be read.
        paths_walked_[index] = 1;
        const WalkOptions walk{options_.follow, archives_supported()};
        return walk_tree(system_, folder, walk, [&](WalkFound found) {
            if (!in_shard(found.path, folder)) {
                return true;
            }
            // Starts out as a description; the switch below changes the kind for the other things
            // a walk can find. The walk goes on for as long as the push gives true.
            Job job{Job::Kind::description, std::move(found.path), std::move(found.folder),
                    std::move(found.reason), index};
            switch (found.kind) {
                case WalkFound::Kind::description:
                    break;
                case WalkFound::Kind::candidate:
                    job.kind = Job::Kind::candidate;
                    break;
                case WalkFound::Kind::unlistable:
                    job.kind = Job::Kind::unlistable;
                    break;
                case WalkFound::Kind::loop:
                    job.kind = Job::Kind::loop;
                    break;
            }
            return push(std::move(job));
        });
    }

    // --- checking, on the workers ----------------------------------------------------------

    Checked work(Job& job) {
        Checked checked;
        checked.path_index = job.path_index;
        checked.current = job.path;
        try {
            check_job(job, checked);
        } catch (const std::bad_alloc&) {
            // Half-gathered findings are thrown away, so the job shows as one unreadable row
            // instead of a verdict on part of a text. The reset clears path_index too, which is
            // why it is set again.
            checked = {};
            checked.path_index = job.path_index;
            unreadable_row(checked, job.path, "out of memory");
        }
        return checked;
    }

    void check_job(const Job& job, Checked& checked) {
        switch (job.kind) {
            case Job::Kind::description:
                checked.folders = 1;
                check_file(job.path, job.folder, checked);
                break;
            case Job::Kind::named_file:
                check_named_file(job, checked);
                break;
            case Job::Kind::candidate:
                check_candidate(job, checked);
                break;
            case Job::Kind::unlistable:
            case Job::Kind::loop:
                unreadable_row(checked, job.path, job.reason);
                // A loop leads back to folders the walk reaches anyway, so its PATH counts as
                // read. A folder that cannot be listed does not by itself count.
                checked.read = job.kind == Job::Kind::loop;
                break;
            case Job::Kind::trouble:
                complain(checked, job.path, job.reason);
                // The path is empty only for the job made when memory ran out while searching; no
                // submission can be named for it, so it gets a message and no row.
                if (!job.path.empty()) {
                    checked.rows.push_back(
                        {job.path, RowVerdict::unreadable, {}, 0, 0, {}, 0, job.reason});
                }
                break;
            case Job::Kind::standard_input:
                check_standard_input(checked);
                break;
            case Job::Kind::no_description:
                complain(checked, job.path, job.reason);
                checked.folders = 1;
                checked.rows.push_back(
                    {job.path, RowVerdict::no_description, {}, 0, 0, {}, 0, job.reason});
                break;
        }
    }

    // A name alone does not tell an archive from a description, so the content decides. The
    // archive reading goes first and shows by its count whether it took the file; if not, its
    // results are dropped and the file is linted as a description.
    void check_named_file(const Job& job, Checked& checked) {
        if (archives_supported()) {
            check_candidate(job, checked);
            if (checked.archives > 0) {
                return;
            }
            checked = {};
            checked.path_index = job.path_index;
        } else if (is_archive(job.path)) {
            // Stops the whole run: receive sees this mark and ends the pool, and exit_status
            // prints the reason.
            checked.no_archives = true;
            return;
        }
        check_file(job.path, job.folder, checked);
    }

    // A file that cannot be opened gives false, which sends it on to check_file, where the reason
    // is reported.
    bool is_archive(const std::string& path) {
        OpenedFile opened = system_.open_file(path);
        if (!opened.file) {
            return false;
        }
        std::string first(kArchiveSniffBytes, '\0');
        std::size_t got = 0;
        // One read may give fewer bytes than asked for, so it repeats until the buffer is full,
        // the file ends or a read fails. A file shorter than the buffer is judged by the bytes it
        // has.
        while (got < first.size()) {
            const std::optional<std::size_t> part =
                opened.file->read(std::span<char>(first).subspan(got));
            if (!part || *part == 0) {
                break;
            }
            got += *part;
        }
        first.resize(got);
        return looks_like_archive(first);
    }

    void check_candidate(const Job& job, Checked& checked) {
        OpenedFile opened = system_.open_file(job.path);
        if (!opened.file) {
            if (job.kind == Job::Kind::named_file) {
                return;  // the description path says why
            }
            return;  // a file of the program's that cannot be read is not a submission
        }
        const ArchiveScan scan = scan_archive(*opened.file, job.path);
        if (!scan.is_archive) {
            return;
        }
        // Set only once the content has proved to be an archive; check_named_file relies on this
        // to tell whether the file still needs linting as a description. An archive without a
        // description still counts as read.
        checked.archives = 1;
        checked.read = true;
        for (const ArchivedDescription& found : scan.descriptions) {
            // One description that cannot be read costs only its own row; the others in the
            // archive are still checked.
            if (!found.fault.empty()) {
                unreadable_row(checked, found.shown, found.fault);
                continue;
            }
            // The null file keeps --fix and --diff away from archives: lint_text only fixes what
            // it was given an open file for.
            lint_text(found.text, LintOptions{found.shown, found.neighbours, found.own_name},
                      nullptr, checked);
            if (found.capped) {
                note(checked, found.shown +
                                  ": only the first 64 MiB were read; the rest is "
                                  "unchecked");
                // The last row is the one lint_text has just added for this description, so
                // nothing may add a row between the two.
                checked.rows.back().reason = "rest unchecked past 64 MiB";
            }
        }
        // Comes after the descriptions, so what was found before the archive proved damaged keeps
        // its rows, and the archive adds one of its own. Only an archive read without a fault can
        // be said to hold no README.PDR.
        if (!scan.fault.empty()) {
            unreadable_row(checked, job.path, scan.fault);
        } else if (scan.descriptions.empty()) {
            complain(checked, job.path, "no README.PDR in this archive");
            checked.rows.push_back({job.path,
                                    RowVerdict::no_description,
                                    {},
                                    0,
                                    0,
                                    {},
                                    0,
                                    "no README.PDR in this archive"});
        }
    }

    // Goes to the job's error text whatever the format, so that JSON and SARIF on standard output
    // hold nothing but their own data.
    void complain(Checked& checked, const std::string& shown, std::string_view why) const {
        checked.err += "pdrlint: " + printable(shown) + ": " + std::string(why) + "\n";
    }

    void unreadable_row(Checked& checked, const std::string& shown, const std::string& why) const {
        complain(checked, shown, why);
        checked.rows.push_back({shown, RowVerdict::unreadable, {}, 0, 0, {}, 0, why});
    }

    // The names of the regular files in `folder`, sorted, for the file list's warnings.
    std::vector<std::string> neighbours(const std::string& folder) {
        std::vector<std::string> names;
        system_.list_folder(folder, [&](std::string_view name) {
            // The name is put straight after the folder, which must therefore end in a separator
            // or be empty.
            if (system_.entry_facts(folder + std::string(name)).kind == PathKind::regular_file) {
                names.emplace_back(name);
            }
            return true;
        });
        std::sort(names.begin(), names.end());
        return names;
    }

    // A description piped in: no folder to compare its file list with, and nothing to fix.
    void check_standard_input(Checked& checked) {
        const std::string name(kStandardInputName);
        const std::optional<std::string> bytes = system_.read_stdin(kMaxStandardInputBytes);
        if (!bytes) {
            unreadable_row(checked, name, "cannot be read");
            return;
        }
        // With no neighbours given, the warnings that compare the file list with the folder are
        // left out; with no open file, nothing is fixed.
        lint_text(read_description(*bytes), LintOptions{name}, nullptr, checked);
    }

    void check_file(const std::string& path, const std::string& folder, Checked& checked) {
        OpenedFile opened = system_.open_file(path);
        if (!opened.file) {
            unreadable_row(checked, path, opened.write_access.reason());
            return;
        }
        // --diff wins when both options are given: nothing is written, so a shared lock is enough.
        const bool writing = options_.fix && !options_.diff;
        // Exclusive only when the file will be rewritten and can be. Without write access the
        // description is still read and linted, and the attempt to write it then says why it
        // failed.
        const LockKind lock =
            writing && opened.write_access.ok() ? LockKind::exclusive : LockKind::shared;
        if (!opened.file->lock(lock, kLockWait)) {
            unreadable_row(checked, path, "another program kept it busy for 10 seconds");
            return;
        }
        // Read only once the lock is held, so that another program's half-finished write is not
        // judged. The open file lives until this method returns, so reading, fixing and rewriting
        // all use the same handle.
        const DescriptionText text = read_description(*opened.file);
        if (text.unreadable) {
            unreadable_row(checked, path, "cannot be read");
            return;
        }
        const std::string own_name(std::string_view(path).substr(
            directory_of(path, system_.path_style().separators).size()));
        lint_text(text, LintOptions{path, neighbours(folder), own_name}, &opened, checked);
    }

    // The common path of files, archived descriptions and standard input. It always ends by adding
    // exactly one row, built from what remains after any fix.
    void lint_text(const DescriptionText& text, const LintOptions& options, OpenedFile* opened,
                   Checked& checked) {
        checked.read = true;
        LintResult result = lint_description(text, options);
        if (opened != nullptr && (options_.fix || options_.diff)) {
            result = fix(options.shown_name, *opened, result, options, checked);
        }
        // With --diff the output is the diff alone, so that it can be passed to a patching tool.
        // The findings still count through the row, and so through the exit status.
        if (!options_.diff) {
            report(result, text, checked);
        }
        checked.rows.push_back(row_of(result));
    }

    // For a stamped file the stamp alone decides the verdict, whatever the number of errors.
    // Without a stamp any error fails it; with 0 errors and 2 warnings it passes, unless
    // --require-stamp turns that into unstamped.
    ReportRow row_of(const LintResult& result) const {
        const FileVerdict& verdict = result.verdict;
        ReportRow row;
        row.path = verdict.file;
        row.errors = verdict.errors;
        row.warnings = verdict.warnings;
        if (verdict.stamped) {
            row.verdict = verdict.stamp_verifies ? RowVerdict::stamped : RowVerdict::stamp_fails;
            row.verification_id = verdict.verification_id;
        } else if (verdict.errors > 0) {
            row.verdict = RowVerdict::fail;
        } else {
            row.verdict = options_.require_stamp ? RowVerdict::unstamped : RowVerdict::pass;
        }
        // Findings stand in the order of the file, so the first error met here is the topmost one.
        // Warnings before it are passed over, and a description without errors leaves both fields
        // as they were.
        const auto first_error =
            std::find_if(result.findings.begin(), result.findings.end(),
                         [](const LintFinding& f) { return f.severity == Severity::error; });
        if (first_error != result.findings.end()) {
            row.first_error_code = first_error->code;
            row.first_error_line = first_error->line;
        }
        return row;
    }

    // Applies the safe fixes; gives what remains to report.
    LintResult fix(const std::string& path, OpenedFile& opened, LintResult before,
                   const LintOptions& options, Checked& checked) {
        if (before.stamped) {
            note(checked, path + ": carries a stamp, so it is not changed");
            return before;
        }
        const std::optional<std::uint64_t> size = opened.file->size();
        // An unknown size is treated like one too large. A file of exactly 1 MiB is still fixed.
        if (!size || *size > kMaxFixedFileBytes) {
            note(checked, path + ": too large to fix");
            return before;
        }
        // The bytes are read again because the fixes and the diff need the file exactly as it lies
        // on the disk, line ends included, not the lines it was split into for linting.
        std::string original(static_cast<std::size_t>(*size), '\0');
        if (!opened.file->read_at(0, original).ok()) {
            note(checked, path + ": cannot be read again to fix it");
            return before;
        }
        FixRequest request;
        // Found by the lint of the unfixed text, so the fixes can only follow a lint of the same
        // content.
        request.lines_to_empty = before.lines_to_empty;
        const FixResult fixed = fix_description(original, request);
        if (!fixed.changed()) {
            return before;
        }
        // The result is linted in memory before anything is written. If errors would go from 2 to
        // 3 the file stays as it is; an equal or smaller number lets the fixes through.
        LintResult after = lint_description(read_description(fixed.bytes), options);
        if (after.verdict.errors > before.verdict.errors) {
            note(checked, path + ": the fixes would leave more errors than before; not written");
            return before;
        }
        if (options_.diff) {
            checked.out += unified_diff(path, original, fixed.bytes);
            // Nothing was written, so what remains to report is still what the file holds.
            return before;
        }
        const StampWrite write =
            rewrite_file({system_, path, *opened.file, opened.write_access}, original, fixed.bytes);
        // Any other state gives back the earlier findings and lists no fixes. The note says the
        // file is unchanged only when the write reported exactly that.
        if (write.state != StampState::written) {
            note(checked,
                 path + ": could not write the fixes (" + write.reason + ")" +
                     (write.state == StampState::unchanged ? ", the file is unchanged" : ""));
            return before;
        }
        for (const FixCount& count : fixed.applied) {
            note(checked, path + ": fixed: " + fix_report_line(count));
        }
        return after;
    }

    // In text output a note belongs among the findings; in the other formats it goes to standard
    // error, where it cannot break the data.
    void note(Checked& checked, const std::string& text) const {
        if (format_ == Format::text) {
            checked.out += printable(text) + "\n";
        } else {
            checked.err += "pdrlint: " + printable(text) + "\n";
        }
    }

    void report(const LintResult& result, const DescriptionText& text, Checked& checked) const {
        switch (format_) {
            case Format::text:
                for (const LintFinding& finding : result.findings) {
                    append_text_finding(checked.out, finding, color_);
                }
                append_text_closing(checked.out, result.verdict, color_);
                break;
            case Format::json:
                for (const LintFinding& finding : result.findings) {
                    append_json_finding(checked.out, finding);
                }
                append_json_summary(checked.out, result.verdict);
                break;
            case Format::sarif:
                // Nothing is printed yet. The lines are kept beside the findings because the
                // description will no longer be open when the log is written.
                checked.sarif.push_back({result.findings, lines_of(text)});
                break;
        }
    }

    // --- receiving, on the program's own thread ------------------------------------------

    bool receive(Checked& checked) {
        ++done_;
        current_ = std::move(checked.current);
        // Left before anything is tallied or printed, since the run now ends with the trouble
        // status whatever else was found.
        if (checked.no_archives) {
            no_archives_ = true;
            return false;
        }
        if (checked.read) {
            paths_read_[checked.path_index] = 1;
        }
        tally_.folders += static_cast<std::uint64_t>(checked.folders);
        tally_.archives += static_cast<std::uint64_t>(checked.archives);
        bool failing = false;
        for (const ReportRow& row : checked.rows) {
            tally_.count(row.verdict);
            // A folder without a README.PDR has a row and is tallied by its verdict, but there was
            // no description to count.
            if (row.verdict != RowVerdict::no_description) {
                ++tally_.descriptions;
            }
            failing = failing || is_failing(row.verdict);
            add_report_row(row);
        }
        any_failing_ = any_failing_ || failing;
        // --summary-only drops the job's messages as well as its findings; its rows were already
        // counted above and reach the report all the same.
        if (!options_.summary_only) {
            // The progress line is wiped first, as on a terminal both streams share the same line.
            // Standard output is flushed before the error text, so a job's findings come before
            // its messages.
            erase_progress();
            out_ += checked.out;
            flush();
            if (!checked.err.empty()) {
                system_.write_stderr(checked.err);
            }
        }
        for (SarifEntry& entry : checked.sarif) {
            sarif_files_.push_back(std::move(entry));
        }
        draw_progress();
        return !(failing && options_.fail_fast);
    }

    // Trouble outranks errors: a report that was not written hides whether descriptions failed.
    // One PATH read or walked is enough to get past the trouble test, so a mistyped name among
    // good ones does not cause it by itself.
    int exit_status(bool report_written) const {
        if (no_archives_) {
            system_.write_stderr("pdrlint.exe: archives are not supported in this build\n");
            return kExitTrouble;
        }
        const bool any_read = std::any_of(paths_read_.begin(), paths_read_.end(),
                                          [](char read) { return read != 0; }) ||
                              std::any_of(paths_walked_.begin(), paths_walked_.end(),
                                          [](char walked) { return walked != 0; });
        if (!any_read || !report_written) {
            return kExitTrouble;
        }
        return any_failing_ ? kExitErrors : kExitClean;
    }

    double seconds_since(std::chrono::nanoseconds start) const {
        return static_cast<double>((system_.monotonic_time() - start).count()) /
               kNanosecondsPerSecond;
    }

    // --- progress, on standard error of a terminal ----------------------------------------

    void draw_progress() {
        // A run that has found fewer than two jobs shows no progress line.
        if (!progress_ || found_ < 2) {
            return;
        }
        const std::chrono::nanoseconds now = system_.monotonic_time();
        // The wait applies only while a line stands on the terminal. After erase_progress it is
        // drawn again at once, so it comes back right below the findings just printed.
        if (drawn_ && now - last_drawn_ < kProgressTick) {
            return;
        }
        last_drawn_ = now;
        drawn_ = true;
        const double elapsed =
            static_cast<double>((now - started_).count()) / kNanosecondsPerSecond;
        // 150 jobs in 3 seconds show as "50/s, 3.0 s". The test avoids dividing by zero when the
        // clock has not moved yet.
        const double rate = elapsed > 0 ? static_cast<double>(done_) / elapsed : 0;
        std::array<char, 64> figures{};
        // std::snprintf cuts off what does not fit in 64 characters with the closing zero, so very
        // large figures shorten the text and cannot run past the array.
        std::snprintf(figures.data(), figures.size(), " done, %.0f/s, %.1f s ", rate, elapsed);
        // The carriage return starts the line over, and the closing escape clears what a longer
        // path left behind.
        system_.write_stderr("\r" + with_separators(done_) + "/" + with_separators(found_) +
                             figures.data() + printable(current_) + kEraseToEnd);
    }

    void erase_progress() {
        // Does nothing unless a line is showing, so it may be called before any output and never
        // sends an escape code where no progress is drawn.
        if (drawn_) {
            system_.write_stderr(std::string("\r") + kEraseToEnd);
            drawn_ = false;
        }
    }

    void write_sarif() {
        // The rules' texts, kept alive while the log is written.
        std::vector<std::string> messages;
        std::vector<std::string> helps;
        // Goes through the whole range of codes, so the log lists every rule, also those this run
        // did not meet.
        for (auto code = static_cast<int>(FindingCode::line_too_long);
             code <= static_cast<int>(kLastFindingCode); ++code) {
            const auto finding_code = static_cast<FindingCode>(code);
            const FindingHelp& help = help_of(finding_code);
            messages.push_back(general_message(finding_code));
            helps.push_back(std::string(help.explanation) + " Fix: " + std::string(help.fix));
        }
        // Built only after both text vectors are complete: adding to them moves their strings, and
        // a rule that refers to one would be left pointing at freed memory.
        std::vector<RuleInfo> rules;
        for (std::size_t index = 0; index < messages.size(); ++index) {
            // The index serves as the code's value, which holds only while line_too_long is 0 and
            // the codes follow one another without gaps.
            rules.push_back(
                {code_id(static_cast<FindingCode>(index)), messages[index], helps[index]});
        }
        std::vector<SarifFile> files;
        for (const SarifEntry& entry : sarif_files_) {
            const LineStore* lines = &entry.lines;
            // The function holds a pointer into sarif_files_, so that vector must not change until
            // append_sarif has returned.
            files.push_back({entry.findings, [lines](int line) { return lines->line_at(line); }});
        }
        append_sarif(out_, {kVersion, kInformationUri}, rules, files);
    }

    void flush() {
        if (!out_.empty()) {
            system_.write_stdout(out_);
            out_.clear();
        }
    }

    static constexpr unsigned kMaxJobs = 1024;
    static constexpr std::size_t kReportBuffer = 64 * 1024;
    static constexpr const char* kEraseToEnd = "\x1b[K";

    System& system_;
    Options options_;
    Format format_ = Format::text;
    bool color_ = false;
    bool sorted_ = true;
    bool progress_ = false;
    std::optional<Shard> shard_;
    // Waits for the next flush. The SARIF log and the summary line are added here after the scan,
    // behind the jobs' own output.
    std::string out_;
    std::vector<SarifEntry> sarif_files_;
    ReportFormat report_format_ = ReportFormat::csv;
    std::unique_ptr<Replacement> report_file_;
    std::string report_rows_;
    // Keeps the first failure: later appends and steps run only while this is good, so the message
    // names the original cause.
    IoStatus report_status_ = IoStatus::success();
    Tally tally_;
    std::vector<char> paths_walked_;  // written by the producer only, read once it has ended
    std::vector<char> paths_read_;
    bool any_failing_ = false;
    bool no_archives_ = false;
    // Atomic because the producer raises it while the progress line reads it; done_ needs no such
    // care, as receiving and drawing share a thread.
    std::atomic<std::uint64_t> found_{0};
    std::uint64_t done_ = 0;
    std::string current_;
    std::chrono::nanoseconds started_{0};
    std::chrono::nanoseconds last_drawn_{0};
    // Whether a progress line stands on the terminal now, not whether one was ever drawn.
    bool drawn_ = false;
};

}  // namespace

int run_pdrlint(System& system) {
    try {
        return Linter(system).run();
    } catch (const std::bad_alloc&) {
        system.write_stderr("pdrlint: out of memory\n");
        return kExitTrouble;
    }
}

}  // namespace pdrchk::lint
