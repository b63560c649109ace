// The checks that pdrchk.exe does not make and pdrlint warns of: values that contradict each
// other, a heading row in the file list, and the file list against the names in the folder.
// Pure functions over the lines; the walk gives the title lines they start from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checks/findings.h"
#include "layout/line_store.h"

namespace pdrchk {

// "File in the folder but not in the list" findings of one description at most; the rest are
// one finding that counts them, so a folder of a million names costs bounded output.
inline constexpr std::size_t kMaxUnlistedFindings = 100;

// The fields these checks read, by number.
inline constexpr std::int16_t kPartNumberField = 7;
inline constexpr std::int16_t kTotalPartsField = 8;
inline constexpr std::int16_t kFileListField = 18;

// A finding about one name: of the list, or of the folder.
struct NameFinding {
    Finding finding;
    std::string name;  // empty for the finding that counts the unlisted names past the cap
};

// :PART NUMBER: above :TOTAL PARTS:, given their title lines (0 where a field was not found).
std::optional<Finding> check_part_above_total(const LineStore& lines, std::int32_t part_title,
                                              std::int32_t total_title);

// The names of the file list whose title stands at `title`, in order; a first entry that
// reads like a heading row is left out and named by `header`.
struct FileListEntries {
    std::vector<std::string> names;
    std::vector<std::int32_t> name_lines;  // where each name stands
    std::optional<Finding> header;
};
FileListEntries file_list_entries(const LineStore& lines, std::int32_t title);

// The list against the folder: each listed name that is not in the folder, then each name of
// the folder that is not listed (at most kMaxUnlistedFindings, then one finding whose number
// counts the rest). Names compare ignoring case, as on DOS; the `exempt` names (the
// description's own) need not be listed.
std::vector<NameFinding> check_file_list_against_folder(const FileListEntries& entries,
                                                        std::int32_t title,
                                                        std::span<const std::string> folder_names,
                                                        std::span<const std::string_view> exempt);

}  // namespace pdrchk
