#include "verdict/recovering_walk.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "checks/field_table.h"
#include "layout/text.h"

namespace pdrchk::lint {
namespace {

using enum FindingCode;

// A line that is not empty but that holds nothing visible: spaces, tabs (or NULs) where
// pdrchk.exe wants an empty line.
bool trims_to_nothing(std::string_view line) {
    return !line.empty() && (trim(line).empty() || holds_only_blanks(line));
}

// The field whose title begins the trimmed line, from `first` on; case ignored when asked.
std::optional<std::int16_t> field_titled(std::string_view line, std::int16_t first,
                                         bool ignore_case) {
    const std::string_view trimmed = trim(line);
    const std::string upper = upper_case(trimmed);
    for (std::int16_t field = first; field <= kFieldCount; ++field) {
        const std::string_view title = field_spec(field).title;
        if (trimmed.starts_with(title) ||
            (ignore_case && std::string_view(upper).starts_with(title))) {
            return field;
        }
    }
    return std::nullopt;
}

constexpr std::string_view kBlanks = " \t";

// Fields whose value runs over several lines, where an author may well leave a paragraph
// break: more than a name and its continuation.
constexpr std::int16_t kMinParagraphFieldLines = 3;

// The field whose title the nearest line above `line` holds, or 0.
std::int16_t field_above(const LineStore& lines, std::int32_t line) {
    for (std::int32_t above = line - 1; above >= 1; --above) {
        const std::string_view text = lines.line_at(above);
        if (looks_like_title(text)) {
            return field_titled(text, 1, true).value_or(0);
        }
    }
    return 0;
}

// An empty line between two lines of one field's value: text that is no title follows it,
// in a field of several lines that is not the last (after the last, one line may stand).
bool is_paragraph_break(const LineStore& lines, std::int32_t line) {
    if (!lines.line_at(line).empty() || lines.line_at(line - 1).empty() ||
        lines.is_past_end(line + 1)) {
        return false;
    }
    const std::string_view next = lines.line_at(line + 1);
    const std::size_t first_visible = next.find_first_not_of(kBlanks);
    if (first_visible == std::string_view::npos || next[first_visible] == ':' ||
        looks_like_title(next) || field_titled(next, 1, true)) {
        return false;  // empty, blank, or a title (in whatever margin), as the walk takes one
    }
    const std::int16_t field = field_above(lines, line);
    return field != 0 && field < kFieldCount &&
           field_spec(field).max_lines >= kMinParagraphFieldLines;
}

// A line whose leading blanks hold a tab, read with the margin the author meant: a fault of
// the margin, reported as such, need not cost the walk its place too.
std::string with_margin_of_spaces(std::string_view line) {
    const std::size_t visible = std::min(line.find_first_not_of(kBlanks), line.size());
    if (line.substr(0, visible).find('\t') == std::string_view::npos || visible == line.size()) {
        return std::string(line);
    }
    return std::string(kMargin) + std::string(line.substr(visible));
}

// The lines as the walk reads them: each paragraph break a line of the margin's spaces, and
// each margin of tabs five spaces, as the author meant them; the breaks are recorded.
LineStore as_the_author_meant(const LineStore& lines, std::set<int>& breaks) {
    LineStore walked;
    walked.reserve(lines.line_count(), lines.line_count() * kMaxLineLength);
    const auto count = static_cast<std::int32_t>(lines.line_count());
    for (std::int32_t line = 1; line <= count; ++line) {
        if (line > 1 && is_paragraph_break(lines, line)) {
            breaks.insert(line);
            walked.append(kMargin);
        } else {
            walked.append(with_margin_of_spaces(lines.line_at(line)));
        }
    }
    return walked;
}

class RecoveringWalker {
  public:
    explicit RecoveringWalker(const LineStore& lines)
        : lines_(as_the_author_meant(lines, result_.paragraph_breaks)) {
        for (const int line : result_.paragraph_breaks) {
            add(paragraph_break, line);
        }
    }

    RecoveredWalk run() {
        while (field_ <= kFieldCount) {
            skip_extra_empty_lines();
            if (past_end(cursor_)) {
                add(field_missing, last_line(), field_);
                break;
            }
            if (!find_title()) {
                skip_repeated_field();
                continue;
            }
            if (check_field() && !close_field()) {
                break;
            }
        }
        result_.walk_end = cursor_;
        return std::move(result_);
    }

  private:
    bool past_end(std::int32_t line) const { return lines_.is_past_end(line); }
    std::int32_t last_line() const { return static_cast<std::int32_t>(lines_.line_count()); }
    std::string_view line_at(std::int32_t line) const { return lines_.line_at(line); }

    void add(FindingCode code, std::int32_t line, std::int32_t number = 0) {
        result_.findings.push_back({code, line, 0, number});
    }

    // An empty line where a title should stand: pdrchk.exe would take it for the title line.
    void skip_extra_empty_lines() {
        while (!past_end(cursor_) && line_at(cursor_).empty()) {
            add(extra_empty_line, cursor_, field_);
            ++cursor_;
        }
    }

    // Puts field_ at the field whose title stands on the cursor's line, reporting what lies
    // between; false when the line holds the title of a field already passed.
    bool find_title() {
        const std::string_view line = line_at(cursor_);
        if (trim(line).starts_with(field_spec(field_).title)) {
            return true;
        }
        if (const std::optional<std::int16_t> later =
                field_titled(line, static_cast<std::int16_t>(field_ + 1), false)) {
            add(field_missing, cursor_, field_);
            field_ = *later;
            return true;
        }
        if (const std::optional<std::int16_t> any_case = field_titled(line, field_, true)) {
            if (*any_case > field_) {
                add(field_missing, cursor_, field_);
                field_ = *any_case;
            }
            add(title_case, cursor_, field_);
            return true;
        }
        add(invalid_title, cursor_, field_);
        const std::optional<std::int16_t> earlier = field_titled(line, 1, false);
        return !earlier || *earlier >= field_;
    }

    // A field that stands a second time: its lines up to its closing empty line are passed
    // over, and the walk looks for the expected field after them.
    void skip_repeated_field() {
        while (!past_end(cursor_) && !line_at(cursor_).empty()) {
            ++cursor_;
        }
        ++cursor_;
    }

    // The first line after the title, up to `last`, that holds a later field's exact title:
    // a block or the file list ran on into the next field for want of an empty line.
    std::optional<std::int32_t> swallowed_title(std::int32_t last) const {
        for (std::int32_t line = cursor_ + 1; line <= last; ++line) {
            if (looks_like_title(line_at(line)) &&
                field_titled(line_at(line), static_cast<std::int16_t>(field_ + 1), false)) {
                return line;
            }
        }
        return std::nullopt;
    }

    // False when the field ran on into the next one: the walk then stands on its title.
    bool check_field() {
        std::int32_t& title_line = result_.title_lines[static_cast<std::size_t>(field_)];
        title_line = title_line == 0 ? cursor_ : title_line;
        const FieldSpec& field_row = field_spec(field_);
        FieldResult field = field_row.check(
            {lines_, static_cast<std::int16_t>(cursor_), field_row, author_name_given_});
        if (const std::optional<std::int32_t> cut = swallowed_title(field.last_line)) {
            std::erase_if(field.findings, [&](const Finding& f) { return f.line >= *cut; });
            std::erase_if(field.notices, [&](const Finding& f) { return f.line >= *cut; });
            field.last_line = static_cast<std::int16_t>(*cut);
            apply(std::move(field));
            add(empty_line_required, *cut);
            ++field_;
            return false;
        }
        apply(std::move(field));
        return true;
    }

    void apply(FieldResult&& field) {
        for (std::vector<Finding>* found : {&field.findings, &field.notices}) {
            for (Finding& finding : *found) {
                finding.field = finding.field == 0 ? field_ : finding.field;
            }
        }
        result_.findings.insert(result_.findings.end(), field.findings.begin(),
                                field.findings.end());
        result_.notices.insert(result_.notices.end(), field.notices.begin(), field.notices.end());
        cursor_ = field.last_line;
        if (field.author_name_given) {
            author_name_given_ = *field.author_name_given;
        }
    }

    // Passes over the rest of the field to its closing empty line; false when the file ends.
    bool close_field() {
        for (;;) {
            if (past_end(cursor_)) {
                close_at_end();
                return false;
            }
            if (line_at(cursor_).empty()) {
                ++cursor_;
                ++field_;
                return true;
            }
            ++cursor_;
            if (past_end(cursor_)) {
                close_at_end();
                return false;
            }
            if (looks_like_title(line_at(cursor_))) {
                if (trims_to_nothing(line_at(cursor_ - 1))) {
                    result_.blank_closing_lines.insert(cursor_ - 1);
                }
                add(empty_line_required, cursor_);
                ++field_;
                return true;
            }
        }
    }

    // The file ended inside field_.
    void close_at_end() {
        if (trims_to_nothing(line_at(last_line()))) {
            result_.blank_closing_lines.insert(last_line());
        }
        if (field_ == kFieldCount) {
            add(closing_line_missing, last_line());
        } else {
            add(field_missing, last_line(), field_ + 1);
        }
        cursor_ = last_line();
    }

    RecoveredWalk result_;
    const LineStore lines_;
    std::int32_t cursor_ = 1;
    std::int16_t field_ = 1;
    bool author_name_given_ = false;
};

}  // namespace

RecoveredWalk walk_recovering(const LineStore& lines) {
    return RecoveringWalker(lines).run();
}

}  // namespace pdrchk::lint
