#include "format/unified_diff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "format/utf8.h"

namespace pdrchk::lint {
namespace {

constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;

// A line as patch and git apply split a file: up to an LF, a CR before it kept in the text.
struct DiffLine {
    std::string_view text;
    bool ends_with_lf = false;

    friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

std::vector<DiffLine> split_lines(std::string_view bytes) {
    std::vector<DiffLine> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t stop = std::min(bytes.find(kLf, at), bytes.size());
        const bool ends_with_lf = stop < bytes.size();
        lines.push_back({bytes.substr(at, stop - at), ends_with_lf});
        at = stop + (ends_with_lf ? 1 : 0);
    }
    return lines;
}

// The bytes a patch must carry as they are, though they are controls: the tab, the CR of a
// line end (or a lone one) and the Ctrl-Z that ends a text; none of them moves a terminal's
// cursor anywhere harmful.
bool is_kept_control(char c) {
    return c == '\t' || c == kCr || c == kCtrlZ;
}

enum class Op { keep, remove, add };

struct Edit {
    Op op;
    std::size_t old_before;  // old lines before this edit
    std::size_t new_before;  // new lines before this edit
};

using Lines = std::vector<DiffLine>;

// The middle's edits, fewest changes first: a table of common-subsequence lengths, read from
// the front. Removals come before additions where both would do.
void append_minimal_edits(const Lines& old_lines, const Lines& new_lines, std::size_t first,
                          std::size_t old_end, std::size_t new_end, std::vector<Edit>& edits) {
    const std::size_t rows = old_end - first + 1;
    const std::size_t columns = new_end - first + 1;
    // Fits: a common subsequence is no longer than the shorter side, at most 2^10 lines here.
    std::vector<std::uint16_t> common(rows * columns, 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& {
        return common[(i - first) * columns + (j - first)];
    };
    for (std::size_t i = old_end; i-- > first;) {
        for (std::size_t j = new_end; j-- > first;) {
            at(i, j) = old_lines[i] == new_lines[j]
                           ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                           : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    std::size_t i = first;
    std::size_t j = first;
    while (i < old_end || j < new_end) {
        if (i < old_end && j < new_end && old_lines[i] == new_lines[j]) {
            edits.push_back({Op::keep, i++, j++});
        } else if (j == new_end || (i < old_end && at(i + 1, j) >= at(i, j + 1))) {
            edits.push_back({Op::remove, i++, j});
        } else {
            edits.push_back({Op::add, i, j++});
        }
    }
}

std::vector<Edit> edit_script(const Lines& old_lines, const Lines& new_lines) {
    std::size_t first = 0;
    while (first < old_lines.size() && first < new_lines.size() &&
           old_lines[first] == new_lines[first]) {
        ++first;
    }
    std::size_t old_end = old_lines.size();
    std::size_t new_end = new_lines.size();
    while (old_end > first && new_end > first && old_lines[old_end - 1] == new_lines[new_end - 1]) {
        --old_end;
        --new_end;
    }
    std::vector<Edit> edits;
    for (std::size_t k = 0; k < first; ++k) {
        edits.push_back({Op::keep, k, k});
    }
    const std::size_t old_middle = old_end - first;
    const std::size_t new_middle = new_end - first;
    if (old_middle == 0 || new_middle <= kMaxComparedLinePairs / old_middle) {
        append_minimal_edits(old_lines, new_lines, first, old_end, new_end, edits);
    } else {
        for (std::size_t i = first; i < old_end; ++i) {
            edits.push_back({Op::remove, i, first});
        }
        for (std::size_t j = first; j < new_end; ++j) {
            edits.push_back({Op::add, old_end, j});
        }
    }
    for (std::size_t i = old_end, j = new_end; i < old_lines.size(); ++i, ++j) {
        edits.push_back({Op::keep, i, j});
    }
    return edits;
}

void append_printable(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if ((byte >= kFirstPrintable && byte != kDelete) || is_kept_control(c)) {
            out += c;
        } else {
            out += "\\x";
            append_hex_byte(out, byte);
        }
    }
}

void append_line(std::string& out, char mark, const DiffLine& line) {
    out += mark;
    append_printable(out, line.text);
    out += '\n';
    if (!line.ends_with_lf) {
        out += "\\ No newline at end of file\n";
    }
}

// "l,n" of one side; an empty range names the line before it, as diff does.
std::string range_text(std::size_t before, std::size_t count) {
    const std::size_t start = count == 0 ? before : before + 1;
    return std::to_string(start) + ',' + std::to_string(count);
}

void append_hunk(std::string& out, const std::vector<Edit>& edits, std::size_t begin,
                 std::size_t end, const Lines& old_lines, const Lines& new_lines) {
    std::size_t old_count = 0;
    std::size_t new_count = 0;
    for (std::size_t k = begin; k < end; ++k) {
        if (edits[k].op != Op::add) {
            ++old_count;
        }
        if (edits[k].op != Op::remove) {
            ++new_count;
        }
    }
    out += "@@ -" + range_text(edits[begin].old_before, old_count) + " +" +
           range_text(edits[begin].new_before, new_count) + " @@\n";
    for (std::size_t k = begin; k < end; ++k) {
        const Edit& edit = edits[k];
        switch (edit.op) {
            case Op::keep:
                append_line(out, ' ', old_lines[edit.old_before]);
                break;
            case Op::remove:
                append_line(out, '-', old_lines[edit.old_before]);
                break;
            case Op::add:
                append_line(out, '+', new_lines[edit.new_before]);
                break;
        }
    }
}

}  // namespace

std::string unified_diff(std::string_view file, std::string_view old_bytes,
                         std::string_view new_bytes) {
    if (old_bytes == new_bytes) {
        return {};
    }
    const Lines old_lines = split_lines(old_bytes);
    const Lines new_lines = split_lines(new_bytes);
    const std::vector<Edit> edits = edit_script(old_lines, new_lines);

    std::string out = "--- a/";
    append_printable_name(out, file);
    out += "\n+++ b/";
    append_printable_name(out, file);
    out += '\n';
    // A hunk runs from kDiffContext lines before a change to kDiffContext after the last change
    // that lies within twice that distance of the one before it.
    std::size_t k = 0;
    while (k < edits.size()) {
        if (edits[k].op == Op::keep) {
            ++k;
            continue;
        }
        const std::size_t begin = k > kDiffContext ? k - kDiffContext : 0;
        std::size_t last_change = k;
        for (std::size_t next = k + 1; next < edits.size(); ++next) {
            if (next - last_change > 2 * kDiffContext + 1) {
                break;
            }
            if (edits[next].op != Op::keep) {
                last_change = next;
            }
        }
        const std::size_t end = std::min(last_change + kDiffContext + 1, edits.size());
        append_hunk(out, edits, begin, end, old_lines, new_lines);
        k = end;
    }
    return out;
}

}  // namespace pdrchk::lint
