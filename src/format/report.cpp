/*
 * Writes the rows of a run as CSV or JSON lines, reads CSV records back into cells, and adds the
 * rows up into the closing summary. A column's enum value is its index in kColumns, which gives
 * both writers its name and the field it shows; the writers handle the verdict and the numbers
 * themselves and get the other columns from text_of. For reading, csv_cells_into undoes the quotes
 * first and csv_value then takes off the formula mark. Tally::count_submission takes the rows of
 * one submission per call, and summary_line and append_json_run_summary read the finished tally.
 */
#include "format/report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace pdrchk::lint {
namespace {

constexpr std::string_view kCsvLineEnd = "\r\n";
constexpr int kGroupDigits = 3;
// A cell that begins with one of these is taken for a formula by a spreadsheet, which would run
// it: a name from a vendor's archive is anybody's text.
constexpr std::string_view kFormulaStarts = "=+-@";
// csv_field puts this mark on and csv_value takes it off, so changing it leaves the mark in the
// values of reports written before.
constexpr char kTextMark = '\'';

bool looks_like_formula(std::string_view value) {
    return !value.empty() && kFormulaStarts.find(value.front()) != std::string_view::npos;
}

// Spaces at either end are quoted because some CSV readers trim bare cells. The empty test comes
// first, as front() and back() are undefined on an empty view.
bool needs_quotes(std::string_view value) {
    return value.find_first_of(",\"\r\n") != std::string_view::npos ||
           (!value.empty() && (value.front() == ' ' || value.back() == ' '));
}

nlohmann::json text_or_null(std::string_view text) {
    return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

// A column's name, and for a catalogue column the field it shows (0 for the row's own).
struct ColumnInfo {
    std::string_view name;
    // The index into ReportRow::values. As 0 means the row's own column, values[0] is not shown by
    // any column.
    std::int16_t field;
};

// The entries must stand in the order of ReportColumn, since the code casts between an index here
// and the enum without a lookup.
constexpr std::array<ColumnInfo, 22> kColumns{{
    {"path", 0},
    {"verdict", 0},
    {"verification_id", 0},
    {"errors", 0},
    {"warnings", 0},
    {"first_error_code", 0},
    {"first_error_line", 0},
    {"reason", 0},
    {"submission", 0},
    {"program_name", 1},
    {"version", 2},
    {"type", 4},
    {"fee", 5},
    {"part", 7},
    {"total_parts", 8},
    {"category", 9},
    {"one_line_description", 12},
    {"keywords", 17},
    {"author_name", 19},
    {"company", 20},
    {"bbs_name", 27},
    {"last_update", 28},
}};
// Catches an entry missing or added here against an unchanged enum, but not two entries in the
// wrong order, which would put values under each other's names.
static_assert(kColumns.size() == static_cast<std::size_t>(ReportColumn::last_update) + 1);

// A text column's value: the row's own, or the field's as checked (empty when not kept).
std::string_view text_of(const ReportRow& row, ReportColumn column) {
    // The verdict and the number columns are no text: they would reach the default branch and,
    // with field 0, come out empty, so the writers must handle them before calling this. The view
    // returned points into the row and lasts no longer than it.
    switch (column) {
        case ReportColumn::path:
            return row.path;
        case ReportColumn::verification_id:
            return row.verification_id;
        case ReportColumn::first_error_code:
            return row.first_error_code;
        case ReportColumn::reason:
            return row.reason;
        case ReportColumn::submission:
            return row.submission;
        default:
            break;
    }
    // program_name, for example, has index 9 and field 1, so it shows values[1]. A row filled
    // without catalogue values has an empty vector, and the size test turns that into an empty
    // text instead of a read past the end.
    const auto field = static_cast<std::size_t>(kColumns[static_cast<std::size_t>(column)].field);
    return field != 0 && field < row.values.size() ? std::string_view(row.values[field])
                                                   : std::string_view();
}

// For numbers where 0 means unknown, such as a line. Counts of errors and warnings are written
// directly, as their 0 is a real value.
nlohmann::json number_or_null(int number) {
    return number == 0 ? nlohmann::json(nullptr) : nlohmann::json(number);
}

// "11 submissions: 4 with descriptions, 2 without, 1 unreadable, 5 not archives".
std::string submissions_part(const Tally& tally) {
    std::string part = counted(tally.submissions, "submission", "submissions") + ": " +
                       with_separators(tally.with_descriptions) + " with descriptions";
    if (tally.no_description > 0) {
        part += ", " + with_separators(tally.no_description) + " without";
    }
    if (tally.unreadable_submissions > 0) {
        part += ", " + with_separators(tally.unreadable_submissions) + " unreadable";
    }
    if (tally.not_an_archive > 0) {
        // The noun changes with the count here, so counted() picks it: "1 not an archive", "5 not
        // archives".
        part += ", " + counted(tally.not_an_archive, "not an archive", "not archives");
    }
    return part;
}

}  // namespace

std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
    return with_separators(count) + " " + std::string(count == 1 ? one : many);
}

// verdict_of_name compares with these same words, so they must stay distinct, and renaming one
// makes reports written earlier unreadable under the old name.
std::string_view verdict_name(RowVerdict verdict) {
    switch (verdict) {
        case RowVerdict::pass:
            return "pass";
        case RowVerdict::stamped:
            return "stamped";
        case RowVerdict::stamp_fails:
            return "stamp-fails";
        case RowVerdict::fail:
            return "fail";
        case RowVerdict::unreadable:
            return "unreadable";
        case RowVerdict::no_description:
            return "no-description";
        case RowVerdict::unstamped:
            return "unstamped";
        case RowVerdict::not_an_archive:
            return "not-an-archive";
        case RowVerdict::unchecked:
            return "unchecked";
        case RowVerdict::incomplete:
            return "incomplete";
    }
    // Reached only by a value outside the enum, which then reads as a failure rather than as a
    // pass.
    return "fail";
}

// Tries each enumerator from 0 up to incomplete. That one must stay the last: a verdict added
// after it would be written by name but not found again.
std::optional<RowVerdict> verdict_of_name(std::string_view name) {
    for (auto at = 0; at <= static_cast<int>(RowVerdict::incomplete); ++at) {
        const auto verdict = static_cast<RowVerdict>(at);
        if (verdict_name(verdict) == name) {
            return verdict;
        }
    }
    return std::nullopt;
}

// Names the two good verdicts rather than the bad ones, so a verdict added later counts as failing
// until it is listed here.
bool is_failing(RowVerdict verdict) {
    return verdict != RowVerdict::pass && verdict != RowVerdict::stamped;
}

// The mark goes on before the quotes are decided, so it ends up inside them: =1,2 becomes '=1,2
// and then "'=1,2". A plain negative number such as -5 is marked as well.
std::string csv_field(std::string_view value) {
    std::string cell;
    if (looks_like_formula(value)) {
        cell += kTextMark;
    }
    cell += value;
    if (!needs_quotes(cell)) {
        return cell;
    }
    // Each inner quote is written twice between the outer ones: a "b" becomes "a ""b""".
    std::string quoted = "\"";
    for (const char c : cell) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

// Built on the first call and kept for the whole run, so the reference stays valid. It holds the
// columns from path (0) to submission (8), which relies on the catalogue columns coming after
// submission in the enum.
const ReportColumns& default_report_columns() {
    static const ReportColumns columns = [] {
        ReportColumns all;
        for (auto at = 0; at <= static_cast<int>(ReportColumn::submission); ++at) {
            all.push_back(static_cast<ReportColumn>(at));
        }
        return all;
    }();
    return columns;
}

std::string_view column_name(ReportColumn column) {
    return kColumns[static_cast<std::size_t>(column)].name;
}

// Names must match exactly, and the order given is the order written. Repeats are kept, so
// "all,path" gives 23 columns. On failure `unknown` holds the first bad name; on success it is
// left as it was.
std::optional<ReportColumns> parse_report_columns(std::string_view list, std::string& unknown) {
    ReportColumns columns;
    // The bound includes list.size(), so an empty list and the end of "path," each give one more,
    // empty name. That name is not in the table, and the list is refused with an empty `unknown`.
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string_view name = list.substr(at, comma - at);
        // Moves on before the "all" branch, whose continue would otherwise read the same name
        // forever. After the last name this is size + 1, which ends the loop.
        at = comma + 1;
        if (name == kAllColumns) {
            for (std::size_t index = 0; index < kColumns.size(); ++index) {
                columns.push_back(static_cast<ReportColumn>(index));
            }
            continue;
        }
        const auto* found = std::find_if(kColumns.begin(), kColumns.end(),
                                         [&](const ColumnInfo& info) { return info.name == name; });
        if (found == kColumns.end()) {
            unknown = std::string(name);
            return std::nullopt;
        }
        columns.push_back(static_cast<ReportColumn>(found - kColumns.begin()));
    }
    return columns;
}

std::string column_names() {
    std::string names;
    for (const ColumnInfo& info : kColumns) {
        names += (names.empty() ? "" : ", ") + std::string(info.name);
    }
    return names;
}

bool has_catalogue(const ReportColumns& columns) {
    return std::any_of(columns.begin(), columns.end(), [](ReportColumn column) {
        return kColumns[static_cast<std::size_t>(column)].field != 0;
    });
}

std::optional<std::vector<std::string>> csv_cells(std::string_view record) {
    std::vector<std::string> cells;
    if (!csv_cells_into(record, cells)) {
        return std::nullopt;
    }
    return cells;
}

// One pass with a flag for being inside quotes: a,"b,""c""" gives the cells a and b,"c". An empty
// record gives one empty cell. When false is returned, `cells` still holds what was read up to the
// end of the record.
bool csv_cells_into(std::string_view record, std::vector<std::string>& cells) {
    std::size_t count = 0;
    // Clears and hands out an existing string before adding a new one, so reading many records
    // into the same vector reuses their memory. Adding may move the strings, so a pointer from an
    // earlier call must not be used after the next one.
    const auto next_cell = [&]() -> std::string& {
        if (count == cells.size()) {
            cells.emplace_back();
        }
        std::string& cell = cells[count++];
        cell.clear();
        return cell;
    };
    std::string* cell = &next_cell();
    bool quoted = false;
    for (std::size_t at = 0; at < record.size();) {
        if (!quoted) {
            // Up to the next comma or quote in one piece: most cells hold neither.
            std::size_t stop = at;
            while (stop < record.size() && record[stop] != ',' && record[stop] != '"') {
                ++stop;
            }
            cell->append(record.substr(at, stop - at));
            at = stop;
            // The record ended inside an unquoted cell; record[at] below would read past it.
            if (at == record.size()) {
                break;
            }
            // A comma opens the next cell at once, so "a," gives two cells, the second empty.
            if (record[at] == ',') {
                cell = &next_cell();
            } else {
                // A quote opens a quoted stretch even in the middle of a cell: ab"c,d"e reads as
                // the one cell abc,de.
                quoted = true;
            }
            ++at;
            continue;
        }
        const char c = record[at];
        // The doubled quote must be tested before the single one, or its first half would close
        // the cell. A quote that is the record's last byte has no partner and closes.
        if (c == '"' && at + 1 < record.size() && record[at + 1] == '"') {
            *cell += '"';
            at += 2;
        } else if (c == '"') {
            quoted = false;
            ++at;
        } else {
            *cell += c;
            ++at;
        }
    }
    // Drops the cells left over from a longer record read into the same vector before.
    cells.resize(count);
    return !quoted;
}

// Takes a cell whose quotes are already undone. The mark goes only when a formula start follows
// it: '=1 becomes =1, while 'tis keeps its apostrophe. The size test also keeps front() and
// substr(1) off an empty cell.
std::string csv_value(std::string cell) {
    if (cell.size() > 1 && cell.front() == kTextMark &&
        looks_like_formula(std::string_view(cell).substr(1))) {
        cell.erase(0, 1);
    }
    return cell;
}

void append_csv_header(std::string& out, const ReportColumns& columns) {
    for (std::size_t index = 0; index < columns.size(); ++index) {
        out += index == 0 ? "" : ",";
        // Written without csv_field, which holds as long as the names in kColumns have no comma,
        // quote or outer space.
        out += column_name(columns[index]);
    }
    out += kCsvLineEnd;
}

void append_csv_row(std::string& out, const ReportRow& row, const ReportColumns& columns) {
    for (std::size_t index = 0; index < columns.size(); ++index) {
        if (index != 0) {
            out += ',';
        }
        switch (columns[index]) {
            case ReportColumn::verdict:
                out += verdict_name(row.verdict);
                break;
            case ReportColumn::errors:
                out += std::to_string(row.errors);
                break;
            case ReportColumn::warnings:
                out += std::to_string(row.warnings);
                break;
            case ReportColumn::first_error_line:
                // An unknown line becomes an empty cell, while a count of 0 errors or warnings is
                // written as 0.
                if (row.first_error_line != 0) {
                    out += std::to_string(row.first_error_line);
                }
                break;
            default:
                out += csv_field(text_of(row, columns[index]));
                break;
        }
    }
    out += kCsvLineEnd;
}

void append_json_row(std::string& out, const ReportRow& row, const ReportColumns& columns) {
    // ordered_json keeps the keys in the order of `columns`; plain json would sort them by name. A
    // column listed twice appears once here, as the second assignment finds the same key, whereas
    // CSV repeats it.
    nlohmann::ordered_json object;
    for (const ReportColumn column : columns) {
        const std::string_view name = column_name(column);
        switch (column) {
            case ReportColumn::verdict:
                object[name] = verdict_name(row.verdict);
                break;
            case ReportColumn::errors:
                object[name] = row.errors;
                break;
            case ReportColumn::warnings:
                object[name] = row.warnings;
                break;
            case ReportColumn::first_error_line:
                object[name] = number_or_null(row.first_error_line);
                break;
            case ReportColumn::path:
            case ReportColumn::submission:
                // These two stay strings even when empty; other text columns turn into null.
                object[name] = text_of(row, column);
                break;
            default:
                object[name] = text_or_null(text_of(row, column));
                break;
        }
    }
    // An indent of -1 keeps the object on one line, as JSON lines need. The default error handler
    // would throw on a name that is not UTF-8.
    out += object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += '\n';
}

bool has_no_description_output(RowVerdict verdict) {
    return verdict == RowVerdict::unreadable || verdict == RowVerdict::no_description ||
           verdict == RowVerdict::not_an_archive || verdict == RowVerdict::unchecked;
}

// Meant for rows that has_no_description_output accepts: passes, stamped and stamp_verifies are
// fixed at false, which would contradict the verdict of a passing row.
void append_json_submission_record(std::string& out, const ReportRow& row) {
    nlohmann::ordered_json object;
    object["summary"] = true;
    object["file"] = row.path;
    object["errors"] = row.errors;
    object["warnings"] = row.warnings;
    object["passes"] = false;
    object["stamped"] = false;
    object["verification_id"] = nullptr;
    object["stamp_verifies"] = false;
    object["verdict"] = verdict_name(row.verdict);
    object["reason"] = text_or_null(row.reason);
    object["submission"] = row.submission;
    out += object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += '\n';
}

void append_json_run_summary(std::string& out, const Tally& tally, double seconds) {
    nlohmann::ordered_json object;
    object["run_summary"] = true;
    object["submissions"] = tally.submissions;
    object["folders"] = tally.folders;
    object["archives"] = tally.archives;
    object["other_files"] = tally.others;
    object["descriptions"] = tally.descriptions;
    object["pass"] = tally.pass;
    object["stamped"] = tally.stamped;
    object["stamp_fails"] = tally.stamp_fails;
    object["fail"] = tally.fail;
    object["unstamped"] = tally.unstamped;
    // Counts descriptions that could not be read; unreadable_submissions below counts whole
    // submissions.
    object["unreadable"] = tally.unreadable;
    object["unchecked"] = tally.unchecked;
    object["with_descriptions"] = tally.with_descriptions;
    object["no_description"] = tally.no_description;
    object["not_an_archive"] = tally.not_an_archive;
    object["unreadable_submissions"] = tally.unreadable_submissions;
    object["stopped_early"] = tally.stopped_early;
    object["not_checked"] = tally.not_checked;
    object["seconds"] = seconds;
    object["text"] = summary_line(tally, seconds);
    out += object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += '\n';
}

// The unreadable verdict is used for both cases. A row with path A.ZIP and submission A.ZIP,
// alone, stands for the archive; one with path A.ZIP!README.PDR stands for a description in it.
bool stands_for_submission(const ReportRow& row, std::size_t rows_of_submission) {
    if (row.verdict == RowVerdict::no_description || row.verdict == RowVerdict::not_an_archive) {
        return true;
    }
    return row.verdict == RowVerdict::unreadable && rows_of_submission == 1 &&
           row.path == row.submission;
}

// Needs a submission's rows in one call: each call adds one submission, and the number of rows
// helps decide what an unreadable row stands for. The folder, archive and other-file counts and
// the early-stop fields are not touched here, so whoever fills the tally sets them.
void Tally::count_submission(std::span<const ReportRow> rows) {
    if (rows.empty()) {
        return;
    }
    ++submissions;
    bool holds_description = false;
    for (const ReportRow& row : rows) {
        if (!stands_for_submission(row, rows.size())) {
            holds_description = true;
            ++descriptions;
            count_description(row.verdict);
        } else if (row.verdict == RowVerdict::no_description) {
            ++no_description;
        } else if (row.verdict == RowVerdict::not_an_archive) {
            ++not_an_archive;
        } else {
            // Only unreadable is left, since stands_for_submission accepts three verdicts and the
            // other two are handled above.
            ++unreadable_submissions;
        }
    }
    // Added once per submission, however many descriptions it holds.
    if (holds_description) {
        ++with_descriptions;
    }
}

void Tally::count_description(RowVerdict verdict) {
    switch (verdict) {
        case RowVerdict::pass:
            ++pass;
            break;
        case RowVerdict::stamped:
            ++stamped;
            break;
        case RowVerdict::stamp_fails:
            ++stamp_fails;
            break;
        case RowVerdict::fail:
            ++fail;
            break;
        case RowVerdict::unreadable:
            ++unreadable;
            break;
        case RowVerdict::unstamped:
            ++unstamped;
            break;
        case RowVerdict::unchecked:
            ++unchecked;
            break;
        // count_submission handles the first two before it gets here. An incomplete row would
        // already have raised `descriptions` without adding to a verdict, so the sums would no
        // longer agree; it must not be passed in.
        case RowVerdict::no_description:
        case RowVerdict::not_an_archive:
        case RowVerdict::incomplete:
            break;
    }
}

std::string with_separators(std::uint64_t number) {
    std::string digits = std::to_string(number);
    // Works from the right, so a comma put in does not shift the places still to come: 1234567
    // gets one at 4, then at 1, giving 1,234,567. The index is signed because it ends at or below
    // zero, and stopping at 0 keeps 123 from becoming ,123.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - kGroupDigits; at > 0;
         at -= kGroupDigits) {
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
}

std::string stopped_early_reason(const Tally& tally) {
    return "stopped early at the first failure (--fail-fast): " +
           counted(tally.not_checked, "submission", "submissions") + " not checked";
}

std::string summary_line(const Tally& tally, double seconds) {
    std::string line = counted(tally.descriptions, "description", "descriptions");
    std::vector<std::string> places;
    if (tally.archives > 0) {
        places.push_back(counted(tally.archives, "archive", "archives"));
    }
    if (tally.folders > 0) {
        places.push_back(counted(tally.folders, "folder", "folders"));
    }
    if (tally.others > 0) {
        places.push_back(counted(tally.others, "other file", "other files"));
    }
    for (std::size_t index = 0; index < places.size(); ++index) {
        // The first test wins when a single place is both first and last: one gives " in A", three
        // give " in A, B and C". With no places nothing is added.
        line += index == 0 ? " in " : index + 1 == places.size() ? " and " : ", ";
        line += places[index];
    }
    line += ": " + with_separators(tally.pass) + " pass, " + with_separators(tally.stamped) +
            " stamped, ";
    // The optional parts before "fail" end in a comma and those after it begin with one, so the
    // line reads right whichever are left out.
    if (tally.stamp_fails > 0) {
        line += counted(tally.stamp_fails, "stamp fails", "stamps fail") + ", ";
    }
    if (tally.unstamped > 0) {
        line += with_separators(tally.unstamped) + " unstamped, ";
    }
    line += with_separators(tally.fail) + " fail";
    if (tally.unreadable > 0) {
        line += ", " + with_separators(tally.unreadable) + " unreadable";
    }
    if (tally.unchecked > 0) {
        line += ", " + with_separators(tally.unchecked) + " unchecked";
    }
    // When every submission holds a description, the counts of submissions would add nothing and
    // are left out.
    if (tally.with_descriptions < tally.submissions) {
        line += "; " + submissions_part(tally);
    }
    if (tally.stopped_early) {
        line += "; " + stopped_early_reason(tally);
    }
    std::array<char, 32> elapsed{};
    // Rounds to one decimal, so 3.24 gives "; 3.2 s". snprintf cuts a longer text to the buffer
    // and still ends it with a null, which the append below relies on.
    std::snprintf(elapsed.data(), elapsed.size(), "; %.1f s", seconds);
    line += elapsed.data();
    return line;
}

}  // namespace pdrchk::lint
