/*
 * Carries out one run of the checker, from the settings to the exit code. JobSearch finds jobs, a
 * pool hands them to SubmissionCheck, and receive folds each result into the tally, the report,
 * the output and the flags that decide the exit code. Text gathers in out_ and leaves through
 * flush and Streams, which remembers write failures until the end. The output file and the report
 * are started before the scan, and the output file takes its name only in the last step,
 * Streams::failed.
 */
#include "intake/intake_run.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checks/message_table.h"
#include "format/output.h"
#include "format/report.h"
#include "format/utf8.h"
#include "intake/archive_scan.h"
#include "intake/job_search.h"
#include "intake/ordered_pool.h"
#include "intake/progress_line.h"
#include "intake/report_file.h"
#include "intake/submission_check.h"
#include "lint/lint_description.h"
#include "platform/system.h"

namespace pdrchk::lint {
namespace {

constexpr std::string_view kInformationUri = "";
constexpr double kNanosecondsPerSecond = 1e9;
// More than any description holds: the reading judges what lies past its bounds anyway.
constexpr std::size_t kMaxStandardInputBytes = 1024 * 1024;
constexpr std::string_view kStandardInputArgument = "-";

// Every rule's id, short description and help, for the SARIF log's tool driver.
struct SarifRules {
    std::vector<std::string> messages;
    std::vector<std::string> helps;
    std::vector<RuleInfo> rules;  // views of the two above
};

// Fills the strings completely before taking views of them: a push_back that grew a vector would
// move its strings and leave earlier views dangling. Moving the whole struct later keeps the views
// valid; a copy's views would still point into the original.
void fill_sarif_rules(SarifRules& all) {
    for (auto code = static_cast<int>(FindingCode::line_too_long);
         code <= static_cast<int>(kLastFindingCode); ++code) {
        const auto finding_code = static_cast<FindingCode>(code);
        const FindingHelp& help = help_of(finding_code);
        all.messages.push_back(general_message(finding_code));
        all.helps.push_back(std::string(help.explanation) + " Fix: " + std::string(help.fix));
    }
    for (std::size_t index = 0; index < all.messages.size(); ++index) {
        // The index serves as the code again, so ids and messages match only while line_too_long
        // has the value 0.
        all.rules.push_back(
            {code_id(static_cast<FindingCode>(index)), all.messages[index], all.helps[index]});
    }
}

std::string cannot_write_stdout(const IoStatus& status) {
    return "pdrlint: cannot write to standard output: " + printable_name(status.reason()) + "\n";
}

// Standard output and standard error of the run: the first failure of each is kept, and
// nothing more is written to a stream that failed. With -o, what would go to standard output
// goes into a hidden new file that takes the name at the end of the run.
class Streams {
  public:
    // `out_to_err`: standard output carries the report, so what the run prints goes to
    // standard error.
    Streams(System& system, bool out_to_err) : system_(system), out_to_err_(out_to_err) {}

    // Says on standard error why the file cannot be started.
    bool start_output_file(const std::string& path) {
        OpenedReplacement opened = system_.start_new_file(path);
        if (!opened.replacement) {
            err("pdrlint: " + printable_name(path) + ": cannot be written (" +
                printable_name(opened.status.reason()) + ")\n");
            return false;
        }
        output_path_ = path;
        output_file_ = std::move(opened.replacement);
        return true;
    }

    // Chooses one destination: standard error when the report owns standard output, even with an
    // output file; then the file; then standard output.
    void out(std::string_view bytes) {
        if (out_to_err_) {
            err(bytes);
            return;
        }
        if (output_file_) {
            if (out_.ok() && !bytes.empty()) {
                out_ = output_file_->append(bytes);
            }
            return;
        }
        write(bytes, out_, &System::write_stdout);
    }
    void err(std::string_view bytes) { write(bytes, err_, &System::write_stderr); }

    // Puts the output file in place; says on standard error that standard output or the file
    // failed; true when anything did.
    bool failed() {
        // The steps run in this order, each only if everything before it worked, appends included,
        // so a file with a failed append is never committed.
        if (output_file_) {
            for (const auto step :
                 {&Replacement::sync, &Replacement::commit, &Replacement::sync_folder}) {
                if (out_.ok()) {
                    out_ = ((*output_file_).*step)();
                }
            }
            output_file_.reset();
            if (!out_.ok()) {
                err("pdrlint: " + printable_name(output_path_) + ": was not written (" +
                    printable_name(out_.reason()) + ")\n");
            }
        } else if (!out_.ok()) {
            err(cannot_write_stdout(out_));
        }
        return !out_.ok() || !err_.ok();
    }

  private:
    using Write = IoStatus (System::*)(std::string_view);

    // `how` picks the System method, so both streams share one rule: empty text makes no call, and
    // after a failure the status keeps its first reason.
    void write(std::string_view bytes, IoStatus& status, Write how) {
        if (status.ok() && !bytes.empty()) {
            status = (system_.*how)(bytes);
        }
    }

    System& system_;
    std::string output_path_;
    std::unique_ptr<Replacement> output_file_;
    bool out_to_err_;
    IoStatus out_ = IoStatus::success();
    IoStatus err_ = IoStatus::success();
};

bool reads_standard_input(const Settings& settings) {
    return std::find(settings.paths.begin(), settings.paths.end(), kStandardInputArgument) !=
           settings.paths.end();
}

// Text lines end in CR LF on Windows; a diff, or the fixed text of standard input, keeps its
// own bytes.
bool ends_lines_with_crlf(const Settings& settings) {
    const bool text = settings.format == Format::text || settings.format == Format::github;
    const bool own_bytes = settings.diff || (settings.fix && reads_standard_input(settings));
    return settings.crlf && text && !own_bytes;
}

std::string with_crlf(std::string_view text) {
    std::string converted;
    converted.reserve(text.size() + text.size() / 8);
    // Looks at one byte at a time, so flush may pass the output in pieces. It expects bare '\n'
    // ends: "a\n" becomes "a\r\n", but "a\r\n" would become "a\r\r\n".
    for (const char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

// --statistics: "    3\tPDR101\tline is longer than 75 characters", the commonest first.
std::string statistics_lines(const std::map<FindingCode, std::uint64_t>& counts) {
    std::vector<std::pair<FindingCode, std::uint64_t>> rows(counts.begin(), counts.end());
    // The map gives the rows in code order, and a stable sort keeps that order between equal
    // counts.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // The first row now has the largest count and so the widest number: counts 120 and 3 give
    // width 3, and the 3 gets two spaces. The subtraction below therefore cannot go under zero.
    const std::size_t width = rows.empty() ? 0 : std::to_string(rows.front().second).size();
    std::string lines;
    for (const auto& [code, count] : rows) {
        const std::string number = std::to_string(count);
        lines += std::string(width - number.size(), ' ') + number + '\t' +
                 std::string(code_id(code)) + '\t' + general_message(code) + '\n';
    }
    return lines;
}

// Standard input belongs to the program's thread: it is read before any worker starts.
std::optional<std::string> standard_input_of(System& system, const Settings& settings) {
    // No value means that no PATH is "-"; the stream is then left unread.
    if (!reads_standard_input(settings)) {
        return std::nullopt;
    }
    return system.read_stdin(kMaxStandardInputBytes);
}

class IntakeRun {
  public:
    // Members are built in the order of their declarations, and several need earlier ones: the
    // renderer takes rules_, the checker takes the renderer and the standard input, the progress
    // line takes started_. Keep the declarations in that order.
    IntakeRun(System& system, const Settings& settings, std::string_view version)
        : system_(system),
          settings_(settings),
          version_(version),
          streams_(system, settings.report == kReportToStandardOutput),
          rules_(settings.format == Format::sarif ? sarif_rules() : SarifRules{}),
          renderer_(make_renderer(settings.format,
                                  TextLook{settings.color, !settings.findings_only},
                                  {version, kInformationUri}, rules_.rules)),
          standard_input_(standard_input_of(system, settings)),
          search_(system, settings),
          checker_(system, settings, *renderer_, standard_input_),
          report_(system, settings.report, settings.report_format, settings.report_columns,
                  settings.report_bom),
          started_(system.monotonic_time()),
          progress_(system, settings.progress, started_),
          paths_read_(settings.paths.size(), 0) {}

    int run() {
        // Either failure ends the run before any job is checked; an output file already started
        // then stays uncommitted.
        if (!settings_.output_file.empty() && !streams_.start_output_file(settings_.output_file)) {
            return kExitTrouble;
        }
        if (!settings_.report.empty() && !report_.start()) {
            return kExitTrouble;
        }
        scan();
        progress_.erase();
        if (settings_.statistics) {
            out_ += statistics_lines(code_counts_);
        }
        if (tally_.stopped_early) {
            report_.add(
                {{}, RowVerdict::incomplete, {}, 0, 0, {}, 0, stopped_early_reason(tally_)});
        }
        std::vector<SarifFile> kept;
        // With --summary-only none were kept: a SARIF log without results.
        for (const SarifEntry& entry : sarif_files_) {
            const LineStore* lines = &entry.lines;
            // The callback holds a pointer into sarif_files_, so that vector must not change until
            // the output below is rendered.
            kept.push_back({entry.findings, [lines](int line) { return lines->line_at(line); }});
        }
        const double seconds = seconds_since_start();
        const std::string summary =
            settings_.batch() ? summary_line(tally_, seconds) : std::string();
        int status = 0;
        if (settings_.batch() && settings_.format == Format::sarif) {
            // The log names the run's exit code, so the report is finished before it.
            status = exit_status(report_.finish());
            const SarifRunFacts facts{std::move(notifications_), status, summary};
            append_sarif(out_, {version_, kInformationUri}, rules_.rules, kept, &facts);
            flush();
        } else {
            renderer_->append_end(out_, kept, summary);
            if (settings_.batch() && settings_.format == Format::json && !settings_.findings_only) {
                append_json_run_summary(out_, tally_, seconds);
            }
            flush();
            status = exit_status(report_.finish());
        }
        // This call must come last: exit_status may still write to standard error, and the output
        // file is put in place here. A failure overrides any other exit code.
        return streams_.failed() ? kExitTrouble : status;
    }

  private:
    // Only a SARIF log lists the rules: making them costs a run of one file a seventh of its
    // instructions.
    static SarifRules sarif_rules() {
        SarifRules rules;
        fill_sarif_rules(rules);
        return rules;
    }

    using Pool = OrderedPool<Job, Checked>;

    // The jobs as found, then once more those whose file another process kept locked.
    void scan() {
        bool counting_only = false;
        const bool going = run_pool([this, &counting_only](const Pool::Push& push) {
            // found_ rises before the push, so it also counts jobs the pool refuses. After the
            // first refusal the short circuit keeps later jobs from being pushed.
            search_.search([&](Job job) {
                ++found_;
                if (!counting_only && push(std::move(job))) {
                    return true;
                }
                // Stopped at the first failure: the rest is only counted, so that the summary
                // can say how much was left unchecked.
                counting_only = true;
                return settings_.fail_fast;
            });
            all_found_ = true;
        });
        // Taken out before the second pass, because receive may add to locked_ during any pass.
        std::vector<Job> again = std::move(locked_);
        locked_.clear();
        if (!going && settings_.fail_fast && !no_archives_) {
            tally_.stopped_early = true;
            // Jobs set aside as locked are not in done_, so they count as unchecked: 10 found, 4
            // done and 1 locked give 6.
            tally_.not_checked = found_ - done_;
            return;
        }
        if (!going || again.empty()) {
            return;
        }
        // found_ is not raised again: these jobs were counted when first found, and done_ catches
        // up as their results arrive.
        run_pool([&again](const Pool::Push& push) {
            for (Job& job : again) {
                job.last_try = true;
                if (!push(std::move(job))) {
                    return;
                }
            }
        });
    }

    // False when the run was stopped (--fail-fast).
    bool run_pool(std::function<void(const Pool::Push&)> produce) {
        Pool pool(worker_count(), settings_.sorted, kProgressTick);
        // receive sets this flag while the pool runs; clearing it here makes the return value
        // speak of this pass only.
        stopped_ = false;
        pool.run(Pool::Steps{
            std::move(produce),
            [this](Job& job) { return checker_.check(job); },
            [this](Checked& checked) { return receive(checked); },
            [this] { progress_.draw(done_, found_, all_found_, current_); },
            [this](std::string_view why) { say_alone(why); },
        });
        return !stopped_;
    }

    // Said once a run, though either pass may call it. The progress line is erased first so that
    // the message does not run into it.
    void say_alone(std::string_view why) {
        if (!said_alone_) {
            said_alone_ = true;
            progress_.erase();
            streams_.err("pdrlint: no thread can be started (" + printable_name(why) +
                         "); checking on this one alone\n");
        }
    }

    unsigned worker_count() const {
        const unsigned workers = settings_.jobs != 0 ? settings_.jobs : system_.processor_count();
        if (settings_.recursive) {
            return workers;
        }
        // Without -r there is one job per PATH: more threads would only cost their start.
        const auto paths = static_cast<unsigned>(std::max<std::size_t>(1, settings_.paths.size()));
        // With 8 workers and 3 paths this gives 3 threads; the floor of 1 keeps a worker when
        // there is no path.
        return std::min(workers, paths);
    }

    // Takes one result and returns whether the run goes on. A locked job is set aside before
    // anything is counted, so it enters the totals only when a later try gives a result.
    bool receive(Checked& checked) {
        if (checked.locked) {
            locked_.push_back(std::move(*checked.locked));
            return true;
        }
        ++done_;
        current_ = std::move(checked.current);
        // Stops the run whatever fail_fast says; exit_status later prints the reason and returns
        // trouble.
        if (checked.no_archives) {
            no_archives_ = true;
            stopped_ = true;
            return false;
        }
        if (checked.read) {
            paths_read_[checked.path_index] = 1;
        }
        tally_.folders += static_cast<std::uint64_t>(checked.folders);
        tally_.archives += static_cast<std::uint64_t>(checked.archives);
        tally_.others += static_cast<std::uint64_t>(checked.others);
        tally_.count_submission(checked.rows);
        bool failing = false;
        for (const ReportRow& row : checked.rows) {
            failing = failing || is_failing(row.verdict);
            report_.add(row);
        }
        any_failing_ = any_failing_ || failing;
        any_shown_warning_ = any_shown_warning_ || checked.shown_warning;
        for (const FindingCode code : checked.shown_codes) {
            ++code_counts_[code];
        }
        // Only the printing is skipped here: the counts, report rows and flags above are already
        // taken. The output is flushed before the errors are written, so a submission's two texts
        // keep their order, and the progress line is erased before both.
        if (!settings_.summary_only) {
            progress_.erase();
            out_ += checked.out;
            flush();
            streams_.err(checked.err);
        }
        // Rows whose verdict has no description output become notifications in the log, and are
        // kept even with summary_only.
        if (settings_.format == Format::sarif) {
            for (const ReportRow& row : checked.rows) {
                if (has_no_description_output(row.verdict)) {
                    notifications_.push_back(
                        {row.path, std::string(verdict_name(row.verdict)) + ": " + row.reason});
                }
            }
        }
        for (SarifEntry& entry : checked.sarif) {
            if (!settings_.summary_only) {
                sarif_files_.push_back(std::move(entry));
            }
        }
        progress_.draw(done_, found_, all_found_, current_);
        // Set only after the failing submission is counted and printed, so its findings are shown
        // before the run ends.
        stopped_ = failing && settings_.fail_fast;
        return !stopped_;
    }

    // Decides in order of weight: no_archives_, then no PATH read or a report that failed, then
    // errors and shown warnings. exit_zero softens only the last group, never trouble.
    int exit_status(bool report_written) {
        if (no_archives_) {
            streams_.err("pdrlint.exe: " + std::string(kNoArchivesReason) + "\n");
            return kExitTrouble;
        }
        bool any_read = false;
        for (std::size_t index = 0; index < paths_read_.size(); ++index) {
            // A PATH counts when a result marked it read or the search walked it; one such PATH is
            // enough.
            any_read = any_read || paths_read_[index] != 0 || search_.walked(index);
        }
        if (!any_read || !report_written) {
            return kExitTrouble;
        }
        const bool fails = any_failing_ || (settings_.warnings_as_errors && any_shown_warning_);
        return fails && !settings_.exit_zero ? kExitErrors : kExitClean;
    }

    double seconds_since_start() const {
        return static_cast<double>((system_.monotonic_time() - started_).count()) /
               kNanosecondsPerSecond;
    }

    void flush() {
        // out_ is emptied even if the write failed: Streams keeps the failure and drops what
        // follows.
        streams_.out(crlf_ ? with_crlf(out_) : out_);
        out_.clear();
    }

    System& system_;
    const Settings& settings_;
    std::string_view version_;
    Streams streams_;
    SarifRules rules_;
    std::unique_ptr<Renderer> renderer_;
    std::optional<std::string> standard_input_;
    JobSearch search_;
    SubmissionCheck checker_;
    ReportFile report_;
    std::chrono::nanoseconds started_;
    ProgressLine progress_;
    std::string out_;
    std::vector<SarifEntry> sarif_files_;
    std::vector<SarifNotification> notifications_;
    std::vector<Job> locked_;
    Tally tally_;
    std::vector<char> paths_read_;
    bool any_failing_ = false;
    bool any_shown_warning_ = false;
    const bool crlf_ = ends_lines_with_crlf(settings_);
    std::map<FindingCode, std::uint64_t> code_counts_;
    bool no_archives_ = false;
    bool stopped_ = false;
    bool said_alone_ = false;
    // Atomic because the search step raises these while receive and the progress tick read them.
    // done_ and current_ are plain, so only the steps that receive and draw may touch them during
    // a pass.
    std::atomic<std::uint64_t> found_{0};
    std::atomic<bool> all_found_{false};
    std::uint64_t done_ = 0;
    std::string current_;
};

}  // namespace

// Turns the status of a write to standard output into an exit code and says the reason for a
// failure on standard error. The result of that message is ignored, since the code is trouble
// already.
int written(System& system, const IoStatus& status) {
    if (status.ok()) {
        return kExitClean;
    }
    system.write_stderr(cannot_write_stdout(status));
    return kExitTrouble;
}

// Each call builds a new IntakeRun, so no count or flag carries over from one run to the next.
int run_intake(System& system, const Settings& settings, std::string_view version) {
    return IntakeRun(system, settings, version).run();
}

}  // namespace pdrchk::lint
