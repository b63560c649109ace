#include "format/report.h"

#include <nlohmann/json.hpp>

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
constexpr char kTextMark = '\'';

bool looks_like_formula(std::string_view value) {
    return !value.empty() && kFormulaStarts.find(value.front()) != std::string_view::npos;
}

bool needs_quotes(std::string_view value) {
    return value.find_first_of(",\"\r\n") != std::string_view::npos ||
           (!value.empty() && (value.front() == ' ' || value.back() == ' '));
}

nlohmann::json text_or_null(const std::string& text) {
    return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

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
        part += ", " + counted(tally.not_an_archive, "not an archive", "not archives");
    }
    return part;
}

}  // namespace

std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
    return with_separators(count) + " " + std::string(count == 1 ? one : many);
}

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
    return "fail";
}

bool is_failing(RowVerdict verdict) {
    return verdict != RowVerdict::pass && verdict != RowVerdict::stamped;
}

std::string csv_field(std::string_view value) {
    std::string cell;
    if (looks_like_formula(value)) {
        cell += kTextMark;
    }
    cell += value;
    if (!needs_quotes(cell)) {
        return cell;
    }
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

void append_csv_header(std::string& out) {
    out +=
        "path,verdict,verification_id,errors,warnings,first_error_code,first_error_line,reason,"
        "submission";
    out += kCsvLineEnd;
}

void append_csv_row(std::string& out, const ReportRow& row) {
    out += csv_field(row.path);
    out += ',';
    out += verdict_name(row.verdict);
    out += ',';
    out += csv_field(row.verification_id);
    out += ',' + std::to_string(row.errors) + ',' + std::to_string(row.warnings) + ',';
    out += csv_field(row.first_error_code);
    out += ',';
    if (row.first_error_line != 0) {
        out += std::to_string(row.first_error_line);
    }
    out += ',';
    out += csv_field(row.reason);
    out += ',';
    out += csv_field(row.submission);
    out += kCsvLineEnd;
}

void append_json_row(std::string& out, const ReportRow& row) {
    nlohmann::ordered_json object;
    object["path"] = row.path;
    object["verdict"] = verdict_name(row.verdict);
    object["verification_id"] = text_or_null(row.verification_id);
    object["errors"] = row.errors;
    object["warnings"] = row.warnings;
    object["first_error_code"] = text_or_null(row.first_error_code);
    object["first_error_line"] = number_or_null(row.first_error_line);
    object["reason"] = text_or_null(row.reason);
    object["submission"] = row.submission;
    out += object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += '\n';
}

bool has_no_description_output(RowVerdict verdict) {
    return verdict == RowVerdict::unreadable || verdict == RowVerdict::no_description ||
           verdict == RowVerdict::not_an_archive || verdict == RowVerdict::unchecked;
}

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

bool stands_for_submission(const ReportRow& row, std::size_t rows_of_submission) {
    if (row.verdict == RowVerdict::no_description || row.verdict == RowVerdict::not_an_archive) {
        return true;
    }
    return row.verdict == RowVerdict::unreadable && rows_of_submission == 1 &&
           row.path == row.submission;
}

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
            ++unreadable_submissions;
        }
    }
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
        case RowVerdict::no_description:
        case RowVerdict::not_an_archive:
        case RowVerdict::incomplete:
            break;
    }
}

std::string with_separators(std::uint64_t number) {
    std::string digits = std::to_string(number);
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
        line += index == 0 ? " in " : index + 1 == places.size() ? " and " : ", ";
        line += places[index];
    }
    line += ": " + with_separators(tally.pass) + " pass, " + with_separators(tally.stamped) +
            " stamped, ";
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
    if (tally.with_descriptions < tally.submissions) {
        line += "; " + submissions_part(tally);
    }
    if (tally.stopped_early) {
        line += "; " + stopped_early_reason(tally);
    }
    std::array<char, 32> elapsed{};
    std::snprintf(elapsed.data(), elapsed.size(), "; %.1f s", seconds);
    line += elapsed.data();
    return line;
}

}  // namespace pdrchk::lint
