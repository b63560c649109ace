/*
 * Turns the printed text of two command-line extractors into entries and one-line complaints. Both
 * listing parsers and the complaint reader walk their input line by line through one helper and
 * keep no state between calls. The 7-Zip parser ignores what comes before the dashed line, and
 * listing_complaint looks only at that ignored part, so entry names never reach its answer. Text
 * without the expected lines gives an empty list, not an error.
 */
#include "intake/extractor_output.h"

#include <algorithm>

#include "intake/reader_protocol.h"
#include "layout/text.h"
#include "platform/child_process.h"

namespace pdrchk::lint {
namespace {

constexpr std::string_view k7zzEntriesStart = "----------";
constexpr std::string_view k7zzErrorsHeader = "ERRORS:";
constexpr std::string_view k7zzWarningsHeader = "WARNINGS:";
constexpr std::string_view k7zzErrorPrefix = "ERROR: ";
constexpr std::string_view kNomarchPrefix = "nomarch: ";
constexpr std::string_view kComplaintJoint = "; ";

// Calls `each` with every line of `text`, without its line end.
template <typename Each>
void for_each_line(std::string_view text, Each each) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        each(line);
        // The last line may lack its '\n': npos then takes the whole rest above and ends the loop
        // here. A final '\n' gives no extra empty line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

// The line without the handed file's name, which tells the reader of a row nothing.
std::string without_handed_name(std::string_view line) {
    std::string kept(line);
    for (std::size_t at; (at = kept.find(kHandedFileName)) != std::string::npos;) {
        kept.erase(at, kHandedFileName.size());
    }
    const std::string_view left = trim_blanks(kept);
    // A line that held only the name and its punctuation comes back empty, so that callers can
    // skip it.
    return left.find_first_not_of(" :") == std::string_view::npos ? std::string()
                                                                  : std::string(left);
}

}  // namespace

std::vector<ListedEntry> parse_7zz_listing(std::string_view output) {
    std::vector<ListedEntry> entries;
    bool in_entries = false;
    bool in_block = false;
    for_each_line(output, [&](std::string_view line) {
        if (!in_entries) {
            in_entries = line == k7zzEntriesStart;
            return;
        }
        // Properties after a blank line belong to no entry until the next Path; in_block also
        // keeps entries.back() from being called on an empty list.
        if (line.empty()) {
            in_block = false;
            return;
        }
        // Split at the first " = " only: "Path = a = b" names the entry "a = b". Without one, the
        // key is the whole line and the value is empty.
        const std::size_t equals = line.find(" = ");
        const std::string_view key = line.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : line.substr(equals + 3);
        if (key == "Path" && equals != std::string_view::npos) {
            entries.push_back({std::string(value)});
            in_block = true;
        } else if (in_block && key == "Folder") {
            entries.back().folder = value == "+";
        } else if (in_block && key == "Attributes") {
            // Adds to what Folder said, so a plain attribute does not clear a "+" already seen.
            entries.back().folder = entries.back().folder || value.starts_with("D");
        } else if (in_block && key == "Encrypted") {
            entries.back().encrypted = value == "+";
        }
    });
    return entries;
}

std::vector<ListedEntry> parse_nomarch_listing(std::string_view output) {
    std::vector<ListedEntry> entries;
    for_each_line(output, [&](std::string_view line) {
        // A line needs a tab with a name before it: "A.TXT   \t120" gives "A.TXT", and other lines
        // are skipped.
        const std::size_t tab = line.find('\t');
        const std::string_view name = trim_blanks(line.substr(0, tab));
        if (tab != std::string_view::npos && !name.empty()) {
            entries.push_back({std::string(name)});
        }
    });
    return entries;
}

std::string listing_complaint(std::string_view output) {
    // With no dashed line, find gives npos and the whole output is searched.
    return extractor_complaint(output.substr(0, output.find(k7zzEntriesStart)), true);
}

std::string extractor_complaint(std::string_view errors, bool listed_only) {
    std::string listed;  // the lines under 7-Zip's "ERRORS:"
    std::string first_error;
    std::string last_line;
    bool under_header = false;
    for_each_line(errors, [&](std::string_view line) {
        const std::string_view text = trim_blanks(line);
        if (text.empty()) {
            under_header = false;
            return;
        }
        // Another header or a "Key = Value" line also closes the ERRORS list, and is itself never
        // taken as a complaint.
        if (text == k7zzErrorsHeader || text == k7zzWarningsHeader ||
            text.find(" = ") != std::string_view::npos) {
            under_header = text == k7zzErrorsHeader;
            return;
        }
        std::string said = without_handed_name(text);
        if (said.empty()) {
            return;
        }
        if (under_header) {
            listed += (listed.empty() ? "" : std::string(kComplaintJoint)) + said;
        } else if (first_error.empty() && said.starts_with(k7zzErrorPrefix)) {
            first_error =
                without_handed_name(std::string_view(said).substr(k7zzErrorPrefix.size()));
        } else if (said.starts_with(kNomarchPrefix)) {
            said.erase(0, kNomarchPrefix.size());
        }
        last_line = said;
    });
    // The ERRORS list wins, then the first "ERROR: " line, then the last line said: "ERRORS:",
    // "A", "B" gives "A; B". With listed_only an empty list stays empty and nothing else replaces
    // it.
    std::string complaint = !listed.empty() || listed_only ? listed
                            : !first_error.empty()         ? first_error
                                                           : last_line;
    complaint.resize(std::min(complaint.size(), kMaxFaultBytes));
    return complaint;
}

}  // namespace pdrchk::lint
