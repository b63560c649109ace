/*
 * Report rows gather as text in one buffer, which goes out to standard output or to a new file
 * whenever it holds 64 KiB or more. The calls run start, then add for each row, then finish, which
 * writes the rest and puts a file under its name. The first failed write stays in status_, stops
 * later writes and is told by finish.
 */
#include "intake/report_file.h"

#include "format/utf8.h"

namespace pdrchk::lint {

ReportFile::ReportFile(System& system, std::string path, ReportFormat format, ReportColumns columns,
                       bool bom)
    : system_(system),
      path_(std::move(path)),
      format_(format),
      columns_(std::move(columns)),
      bom_(bom) {}

void ReportFile::start_rows() {
    if (format_ != ReportFormat::csv) {
        return;
    }
    if (bom_) {
        rows_ += kUtf8ByteOrderMark;
    }
    append_csv_header(rows_, columns_);
}

bool ReportFile::start() {
    started_ = true;
    if (to_stdout()) {
        start_rows();
        return true;
    }
    OpenedReplacement opened = system_.start_new_file(path_);
    if (!opened.replacement) {
        system_.write_stderr("pdrlint: " + printable_name(path_) + ": cannot be written (" +
                             opened.status.reason() + ")\n");
        return false;
    }
    file_ = std::move(opened.replacement);
    start_rows();
    return true;
}

void ReportFile::add(const ReportRow& row) {
    // Rows added before start, or after it failed, are dropped.
    if (!started_ || (!file_ && !to_stdout())) {
        return;
    }
    if (format_ == ReportFormat::csv) {
        append_csv_row(rows_, row, columns_);
    } else {
        append_json_row(rows_, row, columns_);
    }
    if (rows_.size() >= kBufferBytes) {
        flush();
    }
}

void ReportFile::flush() {
    if (status_.ok() && !rows_.empty()) {
        status_ = file_ ? file_->append(rows_) : system_.write_stdout(rows_);
    }
    // Cleared after a failed write too, so rows_ does not grow while the run goes on.
    rows_.clear();
}

bool ReportFile::finish() {
    if (started_ && to_stdout()) {
        flush();
        if (!status_.ok()) {
            system_.write_stderr("pdrlint: the report was not written to standard output (" +
                                 status_.reason() + ")\n");
        }
        return status_.ok();
    }
    if (!file_) {
        return true;
    }
    flush();
    // The data is synced before commit renames the file, and the folder after it. A failure skips
    // the steps that follow, so a report with a failed append is never committed.
    for (const auto step : {&Replacement::sync, &Replacement::commit, &Replacement::sync_folder}) {
        if (status_.ok()) {
            status_ = ((*file_).*step)();
        }
    }
    file_.reset();
    if (!status_.ok()) {
        system_.write_stderr("pdrlint: " + printable_name(path_) +
                             ": the report was not written (" + status_.reason() + ")\n");
    }
    return status_.ok();
}

}  // namespace pdrchk::lint
