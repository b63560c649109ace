// A finding is a value: what was found (a stable code), where (line, and column where known)
// and the number it names (a limit). Front ends render it; the checks never print. pdrlint's
// worded finding and a file's verdict are values too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/line_store.h"

namespace pdrchk {

// Every fault that the line tests, the walk and the field checks can find. The printable ids
// (PDR101...) are stable: scripts and documentation refer to them.
enum class FindingCode : std::uint8_t {
    // The lines (PDR1xx).
    line_too_long,
    bad_margin,
    too_many_lines,
    stamp_would_overfill,
    // The order of the fields (PDR2xx).
    invalid_title,
    empty_line_required,
    invalid_format,
    space_required,
    // The values (PDR3xx).
    program_name_required,
    version_required,
    software_type_required,
    disk_number_required,
    invalid_disk_quantity,
    category_required,
    hardware_required,
    hardware_too_many_lines,
    software_required,
    software_too_many_lines,
    one_line_required,
    one_line_too_long,
    two_line_required,
    two_line_too_long,
    long_required,
    long_too_long,
    installation_required,
    installation_too_long,
    startup_required,
    startup_too_long,
    keywords_required,
    file_list_format,
    file_list_required,
    company_required,
    company_too_long,
    address_required,
    address_too_long,
    address_too_many_lines,
    bbs_name_required,
    invalid_bbs_name,
    last_update_required,
    distribution_required,
    distribution_too_long,
    asp_too_long,
    special_too_long,
    vendor_too_long,
    spelling_required,
    // The stamp (PDR4xx).
    previously_verified,
    verification_failed,
    // What only pdrlint reports: faults found by walking on past the first one, and
    // observations that never fail a file.
    lf_line_end,             // a lone LF where a line end was meant
    missing_final_line_end,  // the last line has no line end
    data_after_ctrl_z,       // bytes behind an early Ctrl-Z
    lines_not_read,          // a line so long that the rest of the file was not read
    extra_empty_line,        // an empty line where a field's title should stand
    field_missing,           // `number` is the field that is missing
    title_case,              // the title is there, in the wrong case
    closing_line_missing,    // the last field has no closing empty line
    extra_lines_at_end,      // more than one line after the last field
    paragraph_break,         // an empty line inside a field's value, with more of it after
    part_above_total,        // :PART NUMBER: is above :TOTAL PARTS:
    file_list_header,        // the file list's first entry looks like a heading
    listed_file_missing,     // a file named in the list is not beside the description
    file_not_listed,         // a file beside the description is not in the list
    file_list_tab,           // a tab between a listed file's name and its description
    non_ascii,               // bytes that are not ASCII in a line of the text
};

// Whether pdrlint counts a finding as an error (the file does not pass) or a warning.
enum class Severity { error, warning };

// What a finding is about; the hundreds of its id say the same (PDR1xx, PDR2xx, ...).
enum class Category {
    lines,   // a line's length, margin, end, or the number of lines
    layout,  // the order of the fields and their empty lines
    values,  // a field's value
    stamp,   // the verification stamp
    advice,  // what pdrlint warns of and pdrchk.exe does not check
};

// How pdrlint words and explains each finding: a short message (with {n} for the number it
// names and {title} for a field's title), what causes it, how to fix it, its severity, and how
// a measured value is told ({m} the value, {n} the limit) after the message.
struct FindingHelp {
    std::string_view summary;
    std::string_view explanation;
    std::string_view fix;
    Severity severity;
    std::string_view measure = "{m} characters, at most {n}";
};

const FindingHelp& help_of(FindingCode code);

// Every code, in order, for the tables that list them all.
inline constexpr FindingCode kLastFindingCode = FindingCode::non_ascii;

struct Finding {
    FindingCode code;
    std::int32_t line = 0;      // 1-based; the line the finding belongs to
    std::int32_t column = 0;    // 1-based; 0 where no column is known
    std::int32_t number = 0;    // the limit the finding names, where it names one
    std::int32_t measured = 0;  // what was measured against that limit; 0 where nothing was
    std::int16_t field = 0;     // the field whose value the finding is about; 0: none, or not known
    bool operator==(const Finding&) const = default;
};

// The finding of the first line fault that loading met; nothing for a file that could not be
// read, which is not a fault of its layout.
std::optional<Finding> line_fault_finding(const LineFault& fault);

// The stable printable id of a code, such as "PDR101".
std::string_view code_id(FindingCode code);

Category category_of(FindingCode code);

// An edit of the file's bytes that mends a finding: `length` bytes from `offset` become
// `replacement`. Offsets are the file's own, so edits need no line numbers.
struct ByteEdit {
    std::uint64_t offset = 0;
    std::size_t length = 0;
    std::string replacement;
    bool operator==(const ByteEdit&) const = default;
};

// A finding as pdrlint reports it, worded, with the file it is in. Positions count bytes, as
// the format's limits do; the SARIF log converts them.
struct LintFinding {
    std::string file;  // as shown to the user: "README.PDR", "sub/README.PDR"
    int line = 0;      // 1-based; 0 when the finding is about the whole file
    int column = 0;    // 1-based byte column; 0 when unknown
    // 1-based byte column of the first byte after the span (exclusive, as SARIF's endColumn),
    // so a single byte at column 76 spans 76 to 77; empty when the span's end is unknown.
    std::optional<int> end_column;
    Severity severity = Severity::error;
    FindingCode code = FindingCode::line_too_long;
    std::string message;             // "line is longer than 75 characters"
    std::vector<std::string> notes;  // hints, each printed as a note of its own
    std::vector<ByteEdit> fixes;     // what pdrlint --fix changes to mend it; may be none
};

// One rule as the SARIF log's tool driver lists it.
struct RuleInfo {
    std::string_view code;  // the printable id
    std::string_view short_description;
    std::string_view help;
};

// The result for one file, printed after its findings.
struct FileVerdict {
    std::string file;
    int errors = 0;
    int warnings = 0;
    bool stamped = false;
    std::string verification_id;  // the stamp's identifier, when stamped
    bool stamp_verifies = false;
    // Of a stamp that does not verify: the identifier it holds, the one the text now gives
    // (empty when the text fails before it), and the line of its heading.
    std::string stamped_id = {};
    std::string computed_id = {};
    int stamp_line = 0;
    bool stamp_required = false;  // --require-stamp: passing unstamped is not enough
};

}  // namespace pdrchk
