/*
 * Turns title lines that the caller has already located into advice, reading the lines again only
 * from those places. The part check parses two values and compares them as numbers. The file list
 * takes two steps: file_list_entries collects the names with their line numbers, and
 * check_file_list_against_folder compares that result with the folder's names. Nothing is kept
 * between calls, and a value that cannot be read gives no finding.
 */
#include "checks/advice_checks.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "checks/field_table.h"
#include "layout/text.h"

namespace pdrchk {
namespace {

constexpr std::size_t kMaxSmallNumberDigits = 2;
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kHeaderFirstWord = "FILE";
constexpr std::string_view kHeaderSecondWord = "DESCRIPTION";

// Cuts the title off by length without comparing it, so the line must be the one that holds this
// title. The min keeps substr from throwing on a line shorter than the title.
std::string_view value_on(std::string_view line, std::string_view title) {
    const std::string_view trimmed = trim(line);
    return trim(trimmed.substr(std::min(title.size(), trimmed.size())));
}

// Accepts one or two digits and nothing else, so the result is 0 to 99 and cannot overflow: "07"
// gives 7, while "", "3A" and "100" give nullopt.
std::optional<int> small_number(std::string_view value) {
    if (value.empty() || value.size() > kMaxSmallNumberDigits ||
        value.find_first_not_of(kDigits) != std::string_view::npos) {
        return std::nullopt;
    }
    int number = 0;
    for (const char digit : value) {
        number = number * 10 + (digit - '0');
    }
    return number;
}

std::optional<int> number_of_field(const LineStore& lines, std::int32_t title, std::int16_t field) {
    if (title == 0) {
        return std::nullopt;
    }
    return small_number(value_on(lines.line_at(title), field_spec(field).title));
}

// "File name   Description" is a heading; "FILE.TXT   Program notes" is not, for want of the
// second word.
bool looks_like_header(std::string_view entry) {
    const std::string upper = upper_case(entry);
    return upper.starts_with(kHeaderFirstWord) &&
           upper.find(kHeaderSecondWord) != std::string::npos;
}

}  // namespace

std::optional<Finding> check_part_above_total(const LineStore& lines, std::int32_t part_title,
                                              std::int32_t total_title) {
    const std::optional<int> part = number_of_field(lines, part_title, kPartNumberField);
    const std::optional<int> total = number_of_field(lines, total_title, kTotalPartsField);
    // Compared as numbers, so 10 of 9 is found though "10" sorts before "9" as text. Equal values
    // pass.
    if (part && total && *part > *total) {
        return Finding{FindingCode::part_above_total, part_title};
    }
    return std::nullopt;
}

FileListEntries file_list_entries(const LineStore& lines, std::int32_t title) {
    FileListEntries entries;
    for (std::int32_t line = title + 1; !lines.is_past_end(line) && !lines.line_at(line).empty();
         ++line) {
        const std::string_view bytes = lines.line_at(line);
        if (looks_like_title(bytes)) {
            break;  // the next field's title, for want of an empty line
        }
        const std::string_view entry = trim(bytes);
        // Only the line right after the title can be a heading; further down the same words are
        // read as a name.
        if (line == title + 1 && looks_like_header(entry)) {
            entries.header = Finding{FindingCode::file_list_header, line};
            continue;
        }
        // A tab after the name ends it as a space would: the author meant it as one.
        entries.names.emplace_back(entry.substr(0, entry.find_first_of(" \t")));
        entries.name_lines.push_back(line);
    }
    return entries;
}

// One pass over the folder's names, each upper-cased once: the time grows with the folder's
// size times the logarithm of the list's, and only the findings are kept.
std::vector<NameFinding> check_file_list_against_folder(const FileListEntries& entries,
                                                        std::int32_t title,
                                                        std::span<const std::string> folder_names,
                                                        std::span<const std::string_view> exempt) {
    std::set<std::string, std::less<>> listed;
    for (const std::string& name : entries.names) {
        listed.insert(upper_case(name));
    }
    std::set<std::string, std::less<>> exempt_names;
    for (const std::string_view name : exempt) {
        exempt_names.insert(upper_case(name));
    }
    std::set<std::string, std::less<>> present;
    std::vector<NameFinding> unlisted;
    std::int32_t unlisted_past_cap = 0;
    for (const std::string& name : folder_names) {
        std::string upper = upper_case(name);
        // Tested before the exemption, so an exempt name that is listed still counts as present
        // and is not reported missing.
        if (listed.contains(upper)) {
            present.insert(std::move(upper));
        } else if (!exempt_names.contains(upper)) {
            // With 130 unlisted names, 100 are kept by name and the last finding carries the
            // number 30.
            if (unlisted.size() < kMaxUnlistedFindings) {
                unlisted.push_back({{FindingCode::file_not_listed, title}, name});
            } else {
                ++unlisted_past_cap;
            }
        }
    }
    std::vector<NameFinding> findings;
    // Goes over the list itself, not the set, so findings keep the list's order and a missing name
    // listed twice is reported on both its lines.
    for (std::size_t index = 0; index < entries.names.size(); ++index) {
        if (!present.contains(upper_case(entries.names[index]))) {
            findings.push_back({{FindingCode::listed_file_missing, entries.name_lines[index]},
                                entries.names[index]});
        }
    }
    findings.insert(findings.end(), unlisted.begin(), unlisted.end());
    if (unlisted_past_cap > 0) {
        findings.push_back({{FindingCode::file_not_listed, title, 0, unlisted_past_cap}, {}});
    }
    return findings;
}

}  // namespace pdrchk
