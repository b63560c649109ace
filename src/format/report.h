// The report of a run over many descriptions: one row per submission (and per further
// description of a submission that holds several), as CSV or as JSON lines, and the closing
// summary line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdrchk::lint {

enum class RowVerdict {
    pass,
    stamped,
    stamp_fails,
    fail,
    unreadable,
    no_description,
    unstamped,
    not_an_archive,  // a file outside every submission that is no archive
    unchecked,       // a description past those one archive may have checked
    incomplete,      // the report's last row when the run stopped early: no submission's
};

std::string_view verdict_name(RowVerdict verdict);
// The verdict a report names so; nothing for a name that is none.
std::optional<RowVerdict> verdict_of_name(std::string_view name);
// Whether the verdict makes the run's exit status 1.
bool is_failing(RowVerdict verdict);

struct ReportRow {
    std::string path;  // as shown: "sub/README.PDR", "SUB.ZIP!PROG/README.PDR"
    RowVerdict verdict = RowVerdict::pass;
    std::string verification_id;  // when stamped and verifying
    int errors = 0;
    int warnings = 0;
    std::string first_error_code;  // "PDR302", empty when there is no error
    int first_error_line = 0;      // 0 when unknown or there is no error
    std::string reason;            // why it is unreadable or has no description
    // The submission the row belongs to: the folder of a description found by the walk, the
    // archive of one inside it, else the path itself. The last column, so that the reports
    // of consumers that count columns keep their places.
    std::string submission = {};
    // The description's field values by field number, when the report has catalogue columns.
    std::vector<std::string> values = {};
};

// The report's columns, in the order a run writes them unless told otherwise: the row's own,
// then the catalogue a vendor files a program under, from the fields as checked.
enum class ReportColumn : std::uint8_t {
    path,
    verdict,
    verification_id,
    errors,
    warnings,
    first_error_code,
    first_error_line,
    reason,
    submission,
    program_name,
    version,
    type,
    fee,
    part,
    total_parts,
    category,
    one_line_description,
    keywords,
    author_name,
    company,
    bbs_name,
    last_update,
};
using ReportColumns = std::vector<ReportColumn>;

inline constexpr std::string_view kAllColumns = "all";

// Every column up to the submission.
const ReportColumns& default_report_columns();
std::string_view column_name(ReportColumn column);
// "path,verdict,program_name" or "all"; an unknown name is set in `unknown`.
std::optional<ReportColumns> parse_report_columns(std::string_view list, std::string& unknown);
// "path, verdict, ...": every column's name, for a usage error.
std::string column_names();
// Whether the rows need the fields' values.
bool has_catalogue(const ReportColumns& columns);

// --- CSV (RFC 4180) ------------------------------------------------------------------------
// Lines end in CR LF. A field is quoted when it holds a comma, a quote, a CR or an LF, or
// starts or ends with a space; a quote inside is doubled. Bytes are written as they are, so a
// name that is not UTF-8 keeps its exact bytes and can still be matched with the file system
// (a spreadsheet may show such bytes as replacement characters). A value that begins with "=",
// "+", "-" or "@" gets a "'" in front, so that a spreadsheet shows it as text, never runs it.
std::string csv_field(std::string_view value);
void append_csv_header(std::string& out, const ReportColumns& columns = default_report_columns());
void append_csv_row(std::string& out, const ReportRow& row,
                    const ReportColumns& columns = default_report_columns());
// A CSV report may start with kUtf8ByteOrderMark (format/utf8.h), which some spreadsheet
// programs need to read a CSV file as UTF-8.

// The cells of one CSV record (without its line end), quotes undone; nothing when a quote is
// left open. `csv_value` takes off the mark that csv_field put before a formula's start.
std::optional<std::vector<std::string>> csv_cells(std::string_view record);
// The same into `cells`, whose strings are reused; false when a quote is left open.
bool csv_cells_into(std::string_view record, std::vector<std::string>& cells);
std::string csv_value(std::string cell);

// --- JSON lines ------------------------------------------------------------------------------
//   {"path":..,"verdict":"fail","verification_id":null,"errors":1,"warnings":0,
//    "first_error_code":"PDR302","first_error_line":3,"reason":null,"submission":"IN/A"}
// Bytes of a name that are not UTF-8 become U+FFFD. Lines end in LF, so the reports of
// several runs concatenate into one.
void append_json_row(std::string& out, const ReportRow& row,
                     const ReportColumns& columns = default_report_columns());

// --- summary ---------------------------------------------------------------------------------
// A row stands for a description (checked, unreadable or unchecked), or for a submission that
// holds none: one without a description, a file that is no archive, or a folder or archive that
// could not be read at all (its only row, named as the submission).
bool stands_for_submission(const ReportRow& row, std::size_t rows_of_submission);

struct Tally {
    std::uint64_t descriptions = 0;
    std::uint64_t folders = 0;   // submissions that are folders
    std::uint64_t archives = 0;  // submissions that are archives
    std::uint64_t others = 0;    // submissions that are files but no archives
    // The verdicts of the descriptions; they add up to `descriptions`.
    std::uint64_t pass = 0;
    std::uint64_t stamped = 0;
    std::uint64_t stamp_fails = 0;
    std::uint64_t fail = 0;
    std::uint64_t unstamped = 0;
    std::uint64_t unreadable = 0;
    std::uint64_t unchecked = 0;
    // The submissions: those that hold descriptions and those that hold none add up to
    // `submissions`.
    std::uint64_t submissions = 0;
    std::uint64_t with_descriptions = 0;
    std::uint64_t no_description = 0;
    std::uint64_t not_an_archive = 0;
    std::uint64_t unreadable_submissions = 0;
    bool stopped_early = false;     // --fail-fast stopped the run at a failure
    std::uint64_t not_checked = 0;  // the submissions it left unchecked

    // The rows of one submission, all of them (the incomplete row is none).
    void count_submission(std::span<const ReportRow> rows);

  private:
    void count_description(RowVerdict verdict);
};

// "1,234": decimal with thousands separators.
std::string with_separators(std::uint64_t number);

// "1 error", "1,234 descriptions": the count and the noun that goes with it.
std::string counted(std::uint64_t count, std::string_view one, std::string_view many);

// "12,408 descriptions in 11,902 archives: 10,771 pass, 1,204 stamped, 311 fail,
// 45 unreadable; 3.2 s". Pass, stamped and fail are always named, the rarer verdicts only
// when they occur; the places are folders, archives, other files, or some of them. When some
// submission holds no description, the submissions are counted after the descriptions:
// "...; 11 submissions: 4 with descriptions, 2 without, 5 not archives; 0.1 s".
std::string summary_line(const Tally& tally, double seconds);

// --- records of a JSON lines run ----------------------------------------------------------
// A submission whose row stands for no description checked (unreadable, no description, not
// an archive, unchecked), as the summary record of a description is written with its verdict
// and reason besides:
//   {"summary":true,"file":..,"errors":0,..,"verdict":"unreadable","reason":..}
bool has_no_description_output(RowVerdict verdict);
void append_json_submission_record(std::string& out, const ReportRow& row);
// The run's last record: {"run_summary":true,"submissions":..,"descriptions":..,"pass":..,
// ..,"stopped_early":false,"not_checked":0,"seconds":..,"text":"<the summary line>"}
void append_json_run_summary(std::string& out, const Tally& tally, double seconds);

// "stopped early at the first failure (--fail-fast): 12 submissions not checked", for the
// summary and the report's last row.
std::string stopped_early_reason(const Tally& tally);

}  // namespace pdrchk::lint
