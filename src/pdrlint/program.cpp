#include "pdrlint/program.h"

#include <algorithm>
#include <atomic>
#include <new>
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
#include "layout/text.h"
#include "pdrlint/command_line.h"
#include "platform/system.h"

namespace pdrchk::lint {
namespace {

constexpr std::string_view kInformationUri = "";
constexpr double kNanosecondsPerSecond = 1e9;

int explain(System& system, const std::string& id) {
    const std::optional<FindingCode> code = code_of_id(upper_case(id));
    if (!code) {
        system.write_stderr("pdrlint: no such code: " + printable_name(id) + "\n");
        return kExitTrouble;
    }
    const FindingHelp& help = help_of(*code);
    const std::string text = std::string(code_id(*code)) + ": " + general_message(*code) + " (" +
                             (help.severity == pdrchk::Severity::error ? "error" : "warning") +
                             ")\n\n" + std::string(help.explanation) +
                             "\n\nFix: " + std::string(help.fix) + "\n";
    system.write_stdout(text);
    return kExitClean;
}

// Every rule's id, short description and help, for the SARIF log's tool driver.
struct SarifRules {
    std::vector<std::string> messages;
    std::vector<std::string> helps;
    std::vector<RuleInfo> rules;  // views of the two above
};

void fill_sarif_rules(SarifRules& all) {
    for (auto code = static_cast<int>(FindingCode::line_too_long);
         code <= static_cast<int>(kLastFindingCode); ++code) {
        const auto finding_code = static_cast<FindingCode>(code);
        const FindingHelp& help = help_of(finding_code);
        all.messages.push_back(general_message(finding_code));
        all.helps.push_back(std::string(help.explanation) + " Fix: " + std::string(help.fix));
    }
    for (std::size_t index = 0; index < all.messages.size(); ++index) {
        all.rules.push_back(
            {code_id(static_cast<FindingCode>(index)), all.messages[index], all.helps[index]});
    }
}

// One run over the jobs: found on one thread, checked on the workers, received here in order
// (or as they are done), printed whole, counted, and written to the report.
class Linter {
  public:
    Linter(System& system, const Settings& settings)
        : system_(system),
          settings_(settings),
          search_(system, settings),
          checker_(system, settings),
          report_(system, settings.report, settings.report_format),
          started_(system.monotonic_time()),
          progress_(system, settings.progress, started_),
          paths_read_(settings.paths.size(), 0) {}

    int run() {
        if (!settings_.report.empty() && !report_.start()) {
            return kExitTrouble;
        }
        scan();
        progress_.erase();
        if (settings_.format == Format::sarif) {
            write_sarif();
        }
        if (settings_.batch() && settings_.format == Format::text) {
            out_ += summary_line(tally_, seconds_since_start()) + "\n";
        }
        flush();
        const bool report_written = report_.finish();
        return exit_status(report_written);
    }

  private:
    void scan() {
        using Pool = OrderedPool<Job, Checked>;
        Pool pool(worker_count(), settings_.sorted, kProgressTick);
        pool.run(Pool::Steps{
            [this](const Pool::Push& push) {
                search_.search([&](Job job) {
                    ++found_;
                    return push(std::move(job));
                });
            },
            [this](Job& job) { return checker_.check(job); },
            [this](Checked& checked) { return receive(checked); },
            [this] { progress_.draw(done_, found_, current_); },
        });
    }

    unsigned worker_count() const {
        const unsigned workers = settings_.jobs != 0 ? settings_.jobs : system_.processor_count();
        if (settings_.recursive) {
            return workers;
        }
        // Without -r there is one job per PATH: more threads would only cost their start.
        const auto paths = static_cast<unsigned>(std::max<std::size_t>(1, settings_.paths.size()));
        return std::min(workers, paths);
    }

    bool receive(Checked& checked) {
        ++done_;
        current_ = std::move(checked.current);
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
            if (row.verdict != RowVerdict::no_description) {
                ++tally_.descriptions;
            }
            failing = failing || is_failing(row.verdict);
            report_.add(row);
        }
        any_failing_ = any_failing_ || failing;
        if (!settings_.summary_only) {
            progress_.erase();
            out_ += checked.out;
            flush();
            if (!checked.err.empty()) {
                system_.write_stderr(checked.err);
            }
        }
        for (SarifEntry& entry : checked.sarif) {
            sarif_files_.push_back(std::move(entry));
        }
        progress_.draw(done_, found_, current_);
        return !(failing && settings_.fail_fast);
    }

    int exit_status(bool report_written) const {
        if (no_archives_) {
            system_.write_stderr("pdrlint.exe: " + std::string(kNoArchivesReason) + "\n");
            return kExitTrouble;
        }
        bool any_read = false;
        for (std::size_t index = 0; index < paths_read_.size(); ++index) {
            any_read = any_read || paths_read_[index] != 0 || search_.walked(index);
        }
        if (!any_read || !report_written) {
            return kExitTrouble;
        }
        return any_failing_ ? kExitErrors : kExitClean;
    }

    double seconds_since_start() const {
        return static_cast<double>((system_.monotonic_time() - started_).count()) /
               kNanosecondsPerSecond;
    }

    void write_sarif() {
        SarifRules rules;
        fill_sarif_rules(rules);
        std::vector<SarifFile> files;
        for (const SarifEntry& entry : sarif_files_) {
            const LineStore* lines = &entry.lines;
            files.push_back({entry.findings, [lines](int line) { return lines->line_at(line); }});
        }
        append_sarif(out_, {kVersion, kInformationUri}, rules.rules, files);
    }

    void flush() {
        if (!out_.empty()) {
            system_.write_stdout(out_);
            out_.clear();
        }
    }

    System& system_;
    const Settings& settings_;
    JobSearch search_;
    SubmissionCheck checker_;
    ReportFile report_;
    std::chrono::nanoseconds started_;
    ProgressLine progress_;
    std::string out_;
    std::vector<SarifEntry> sarif_files_;
    Tally tally_;
    std::vector<char> paths_read_;
    bool any_failing_ = false;
    bool no_archives_ = false;
    std::atomic<std::uint64_t> found_{0};
    std::uint64_t done_ = 0;
    std::string current_;
};

}  // namespace

int run_pdrlint(System& system) {
    try {
        const CommandLine command_line = read_command_line(system);
        if (!command_line.settings) {
            return command_line.exit_status;
        }
        const Settings& settings = *command_line.settings;
        if (!settings.explain.empty()) {
            return explain(system, settings.explain);
        }
        return Linter(system, settings).run();
    } catch (const std::bad_alloc&) {
        system.write_stderr("pdrlint: out of memory\n");
        return kExitTrouble;
    }
}

}  // namespace pdrchk::lint
