// The report file of a run: rows go into a hidden new file as they come, so memory does not
// grow with them, and the report appears under its name, whole, only when the run is over.
#pragma once

#include <memory>
#include <string>

#include "format/report.h"
#include "intake/settings.h"
#include "platform/system.h"

namespace pdrchk::lint {

// "--report=-": the report goes to standard output, as it comes.
inline constexpr std::string_view kReportToStandardOutput = "-";

class ReportFile {
  public:
    // `bom`: a CSV report starts with UTF-8's byte order mark.
    ReportFile(System& system, std::string path, ReportFormat format, ReportColumns columns,
               bool bom);

    // Starts the hidden file; says on standard error why it cannot.
    bool start();
    void add(const ReportRow& row);
    // Flushes, syncs and renames it into place; says on standard error when that fails.
    bool finish();

  private:
    void flush();
    void start_rows();

    static constexpr std::size_t kBufferBytes = 64 * 1024;

    System& system_;
    std::string path_;
    ReportFormat format_;
    ReportColumns columns_;
    bool bom_;
    bool to_stdout() const { return path_ == kReportToStandardOutput; }

    std::unique_ptr<Replacement> file_;
    bool started_ = false;
    std::string rows_;
    IoStatus status_ = IoStatus::success();
};

}  // namespace pdrchk::lint
