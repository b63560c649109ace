// Checking one job on a worker: the descriptions it holds, their findings in the chosen
// format, the fixes, and the report's rows, gathered whole so that the program's thread
// prints them together.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "format/output.h"
#include "format/report.h"
#include "intake/archive_scan.h"
#include "intake/job_search.h"
#include "intake/reader_pool.h"
#include "intake/settings.h"
#include "layout/line_store.h"
#include "lint/lint_description.h"

namespace pdrchk {
class System;
}  // namespace pdrchk

namespace pdrchk::lint {

// The reason of the row of an archive that holds no description.
inline constexpr std::string_view kNoDescriptionInArchive = "no README.PDR in this archive";

// A description's findings and lines, kept for the one SARIF log written at the end.
struct SarifEntry {
    std::vector<LintFinding> findings;
    LineStore lines;
};

struct Checked {
    std::string out;
    std::string err;
    std::vector<ReportRow> rows;
    std::vector<SarifEntry> sarif;
    std::vector<FindingCode> shown_codes;  // of every finding shown, for --statistics
    bool shown_warning = false;
    int folders = 0;
    int archives = 0;
    int others = 0;            // files outside every submission that are no archives
    bool read = false;         // something of its PATH was read
    bool no_archives = false;  // an archive, in a build that cannot read archives
    std::size_t path_index = 0;
    std::string current;  // what the progress line names
    // The job again, when another process kept its file locked: tried once more at the end.
    std::optional<Job> locked = {};
};

// Called on several workers at once: it holds nothing that changes.
class SubmissionCheck {
  public:
    // `standard_input` is what the program's thread read of it before the workers started
    // (nothing when that failed); the findings are shown through `renderer`.
    SubmissionCheck(System& system, const Settings& settings, const Renderer& renderer,
                    const std::optional<std::string>& standard_input);

    Checked check(const Job& job) const;

  private:
    void check_job(const Job& job, Checked& checked) const;
    std::string submission_of(const Job& job, const Checked& checked) const;
    void check_named_file(const Job& job, Checked& checked) const;
    void check_archive(const Job& job, Checked& checked) const;
    void check_standard_input(Checked& checked) const;
    void fix_standard_input(const LenientText& text, const LintOptions& options,
                            Checked& checked) const;
    std::optional<std::vector<std::string>> standard_input_neighbours() const;
    void check_file(const Job& job, Checked& checked) const;
    void lint_text(const LenientText& text, const LintOptions& options, Checked& checked) const;
    void report(const LintResult& result, const LenientText& text, Checked& checked) const;
    ReportRow row_of(const LintResult& result) const;
    bool keeps_values() const;  // for the report's catalogue columns
    bool is_archive(const std::string& path) const;
    std::string first_bytes(const std::string& path) const;
    std::optional<std::string> readable_first_bytes(const std::string& path) const;
    std::vector<std::string> neighbours(const Job& job) const;
    std::vector<std::string> expected_only(std::vector<std::string> names) const;
    void note(Checked& checked, const std::string& text) const;

    System& system_;
    const Settings& settings_;
    const Renderer& renderer_;
    const std::optional<std::string>& standard_input_;
    mutable ReaderPool readers_;  // started at the first archive
};

}  // namespace pdrchk::lint
