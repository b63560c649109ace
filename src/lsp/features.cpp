/*
 * Builds the Markdown of hovers and explanations, the list of findings a fix removes, and the
 * completion items of a line. The Markdown comes from the shared finding help and field table,
 * joined here with a table of which codes belong to which field. Mended findings are found by
 * linting the fixed bytes again and comparing. Completions look only at the text before the
 * cursor, the line above and the fields the walk found. Nothing here keeps state between calls.
 */
#include "lsp/features.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "checks/field_table.h"
#include "layout/layout.h"
#include "lint/lint_description.h"

namespace pdrchk::lsp {
namespace {

using enum FindingCode;

// The findings each field's check can report of its value, for a title's hover.
struct FieldCodes {
    std::int16_t field;
    // Wide enough for the longest row; in shorter rows the slots past `count` are filled with a
    // default value that is no finding of the field, so readers must stop at `count`.
    std::array<FindingCode, 6> codes;
    std::size_t count;
};

// A field without a row, such as 3, simply gets no list of findings in its hover. A row with more
// than six codes needs a wider array above.
constexpr std::array kFieldCodes{
    FieldCodes{1, {program_name_required}, 1},
    FieldCodes{2, {version_required}, 1},
    FieldCodes{4, {software_type_required}, 1},
    FieldCodes{7, {disk_number_required, invalid_disk_quantity, part_above_total}, 3},
    FieldCodes{8, {disk_number_required, invalid_disk_quantity, part_above_total}, 3},
    FieldCodes{9, {category_required}, 1},
    FieldCodes{10, {hardware_required, hardware_too_many_lines}, 2},
    FieldCodes{11, {software_required, software_too_many_lines}, 2},
    FieldCodes{12, {one_line_required, one_line_too_long}, 2},
    FieldCodes{13, {two_line_required, two_line_too_long}, 2},
    FieldCodes{14, {long_required, long_too_long}, 2},
    FieldCodes{15, {installation_required, installation_too_long}, 2},
    FieldCodes{16, {startup_required, startup_too_long}, 2},
    FieldCodes{17, {keywords_required}, 1},
    FieldCodes{18,
               {file_list_format, file_list_required, file_list_header, listed_file_missing,
                file_not_listed, file_list_tab},
               6},
    FieldCodes{20, {company_required, company_too_long}, 2},
    FieldCodes{21, {address_required, address_too_long, address_too_many_lines}, 3},
    FieldCodes{27, {bbs_name_required, invalid_bbs_name}, 2},
    FieldCodes{28, {last_update_required}, 1},
    FieldCodes{29, {distribution_required, distribution_too_long}, 2},
    FieldCodes{30, {asp_too_long}, 1},
    FieldCodes{31, {special_too_long}, 1},
    FieldCodes{32, {vendor_too_long}, 1},
    FieldCodes{33, {spelling_required}, 1},
};

constexpr std::int16_t kSoftwareTypeField = 4;

struct SoftwareType {
    std::string_view letter;
    std::string_view words;
};
// The order here is the order in both the hover and the completion list.
constexpr std::array kSoftwareTypes{
    SoftwareType{"S", "shareware"},
    SoftwareType{"P", "public domain"},
    SoftwareType{"F", "freeware"},
    SoftwareType{"C", "commercial"},
};

std::string_view severity_word(FindingCode code) {
    return help_of(code).severity == Severity::error ? "error" : "warning";
}

bool only_blanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The margin, perhaps with the start of a title after it: where a title is being typed.
bool typing_title(std::string_view typed) {
    // Up to the margin's width only blanks will do, and an empty line passes too, so titles are
    // offered before anything is typed.
    if (typed.size() <= kMargin.size()) {
        return only_blanks(typed);
    }
    const std::string_view after = typed.substr(kMargin.size());
    // A space after the colon means the title is over and its value has begun: the margin with
    // ":Pro" passes, with ":Pro x" it does not.
    return typed.starts_with(kMargin) && after.starts_with(':') &&
           after.find(' ') == std::string_view::npos;
}

// Sort keys are compared as text, where "10" would come before "2"; the leading zero keeps "02"
// ahead of "10".
std::string two_digits(std::size_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 2) {
        digits.insert(digits.begin(), '0');
    }
    return digits;
}

std::vector<CompletionItem> title_items(const Analysis& analysis, int line) {
    std::vector<CompletionItem> items;
    // The items keep the walk's order through their sort keys, "00" for the expected field, then
    // "01" and on; without them an editor could sort by label.
    for (const std::int16_t field : expected_fields(analysis, line, kOfferedTitles)) {
        const std::string title(pdrchk::title(field));
        items.push_back(
            {title, "field " + std::to_string(field) + " of " + std::to_string(kFieldCount),
             std::string(kMargin) + title + " ", two_digits(items.size()), kFieldCompletionKind});
    }
    return items;
}

std::vector<CompletionItem> software_type_items(std::string_view typed) {
    std::vector<CompletionItem> items;
    for (const SoftwareType& type : kSoftwareTypes) {
        // The new text replaces the line up to the cursor, so what is already typed must be
        // repeated before the letter.
        items.push_back({std::string(type.letter), std::string(type.words),
                         std::string(typed) + std::string(type.letter), two_digits(items.size()),
                         kValueCompletionKind});
    }
    return items;
}

}  // namespace

std::string explanation_markdown(FindingCode code) {
    const FindingHelp& help = help_of(code);
    return "**" + std::string(code_id(code)) + "** (" + std::string(severity_word(code)) +
           "): " + lint::general_message(code) + "\n\n" + std::string(help.explanation) +
           "\n\nFix: " + std::string(help.fix);
}

std::string field_markdown(std::int16_t field) {
    const FieldSpec& rule = field_spec(field);
    std::string text =
        "**" + std::string(rule.title) + "**: field " + std::to_string(field) + " of " +
        std::to_string(kFieldCount) + "; the field table allows " + std::to_string(rule.max_chars) +
        (rule.max_chars == 1 ? " character on " : " characters on ") +
        std::to_string(rule.max_lines) + (rule.max_lines == 1 ? " line." : " lines.");
    // `row` may be the end of the table, so it is tested before use.
    const auto row = std::find_if(kFieldCodes.begin(), kFieldCodes.end(),
                                  [&](const FieldCodes& codes) { return codes.field == field; });
    if (row != kFieldCodes.end()) {
        text += "\n\nIts check reports:";
        for (const FindingCode code : std::span(row->codes).first(row->count)) {
            text += "\n- " + std::string(code_id(code)) + " (" + std::string(severity_word(code)) +
                    "): " + lint::general_message(code);
        }
    }
    if (field == kSoftwareTypeField) {
        text += "\n\nThe type:";
        for (const SoftwareType& type : kSoftwareTypes) {
            text += ' ';
            text += type.letter;
            text += ' ';
            text += type.words;
            // The loop runs by reference, so the address tells the last entry from the others: "S
            // shareware, P public domain, F freeware, C commercial."
            text += &type == &kSoftwareTypes.back() ? '.' : ',';
        }
    }
    return text;
}

std::vector<LintFinding> mended_findings(const Analysis& analysis, const DocumentPlace& place) {
    std::vector<LintFinding> mended;
    // No fixed text means that nothing would be written, so no finding counts as mended.
    const std::optional<std::string> fixed = fixed_bytes(analysis, place);
    if (!fixed) {
        return mended;
    }
    // The same place is used, so that the file name and neighbours weigh on both runs alike and
    // only the text differs.
    const Analysis after = analyse(*fixed, place);
    for (const LintFinding& finding : analysis.shown) {
        const bool left =
            std::any_of(after.result.findings.begin(), after.result.findings.end(),
                        [&](const LintFinding& other) {
                            return other.code == finding.code && other.line == finding.line;
                        });
        if (!left) {
            mended.push_back(finding);
        }
    }
    return mended;
}

std::vector<CompletionItem> completions_at(const Analysis& analysis, int line,
                                           std::string_view typed, std::string_view previous) {
    const std::string_view type_title = pdrchk::title(kSoftwareTypeField);
    // Tested before the titles, as a line that already holds this title must not be offered
    // others.
    if (typed.starts_with(kMargin) && typed.substr(kMargin.size()).starts_with(type_title)) {
        const std::string_view rest = typed.substr(kMargin.size() + type_title.size());
        // Exactly one space may follow the title; once a letter is typed, or a second space,
        // nothing is offered.
        return rest == " " ? software_type_items(typed) : std::vector<CompletionItem>();
    }
    if ((line == 1 || only_blanks(previous)) && typing_title(typed)) {
        return title_items(analysis, line);
    }
    return {};
}

}  // namespace pdrchk::lsp
