// Checks of the fields whose value may run on below the title line: a block of lines that ends
// at the first empty line (for the requirement lists, at the first blank line).
#include <string_view>

#include "checks/field_checks.h"
#include "checks/value_extraction.h"
#include "layout/text.h"

namespace pdrchk {
namespace {

using enum FindingCode;

// Requirement lists hold at most this many lines, the title line counted.
constexpr std::int16_t kMaxRequirementLines = 29;
constexpr std::int16_t kMaxTwoLineDescription = 140;
// A requirement list that goes on below its title line has at least these two lines.
constexpr std::int16_t kTitleAndFirstLine = 2;

enum class Presence {
    value_or_next_line,            // required on the title line or the line below; checking goes on
    value_or_next_line_else_stop,  // the same, but a missing value ends the check
    title_line_value,              // required on the title line itself; missing ends the check
    optional,                      // a missing title-line value ends the check silently
};

struct BlockRule {
    Presence presence;
    std::optional<FindingCode> required;  // presence finding
    std::int16_t limit;                   // character limit of the whole block
    FindingCode too_long;                 // the limit finding
};

bool next_line_is_empty(const FieldScan& scan) {
    return scan.line_after_cursor().empty();
}

// True when the check goes on after the presence test.
bool check_presence(FieldScan& scan, const BlockRule& rule) {
    const bool no_value = scan.value_is_empty();
    switch (rule.presence) {
        case Presence::value_or_next_line:
            if (no_value && next_line_is_empty(scan)) {
                scan.add(*rule.required);
            }
            return true;
        case Presence::value_or_next_line_else_stop:
        case Presence::title_line_value: {
            const bool missing = rule.presence == Presence::title_line_value
                                     ? no_value
                                     : no_value && next_line_is_empty(scan);
            if (missing) {
                scan.add(*rule.required);
            }
            return !missing;
        }
        case Presence::optional:
            return !no_value;
    }
    return true;
}

// The block: the title line's value and every following non-empty line, which the scan takes
// into the field. Its length is a 16-bit counter of the stored lengths.
// The length as measured, without the counter's wrapping, is what the author is told.
struct Block {
    std::int16_t length = 0;
    std::int16_t lines_taken = 0;
    std::int32_t measured = 0;
};

Block scan_block(FieldScan& scan) {
    Block block{scan.value().length, 0, scan.value().length};
    while (!next_line_is_empty(scan)) {
        scan.advance();
        block.length = add_wrapping(block.length, stored_length(scan.line_at_cursor()));
        block.measured += stored_length(scan.line_at_cursor());
        ++block.lines_taken;
    }
    return block;
}

FieldResult run_block_rule(const FieldView& field, const BlockRule& rule) {
    FieldScan scan(field);
    if (!check_presence(scan, rule)) {
        return scan.finish();
    }
    scan.account_value();
    const Block block = scan_block(scan);
    scan.add_to_line_total(block.length);
    if (block.length > rule.limit) {
        scan.add(rule.too_long, rule.limit, block.measured);
    }
    return scan.finish();
}

BlockRule limited_by_table(const FieldView& field, Presence presence,
                           std::optional<FindingCode> required, FindingCode too_long) {
    return {presence, required, field.entry.max_chars, too_long};
}

// A list of requirements, one per line, counted but not measured.
FieldResult run_requirement_rule(const FieldView& field, FindingCode required,
                                 FindingCode too_many_lines) {
    FieldScan scan(field);
    if (scan.value_is_empty() && scan.next_text().empty()) {
        scan.add(required);
    }
    scan.account_value();
    if (scan.next_text().empty()) {
        return scan.finish();
    }
    scan.add_to_line_total(stored_length(scan.line_at_cursor()));
    scan.advance();
    for (std::int16_t block_line_count = kTitleAndFirstLine;
         block_line_count <= kMaxRequirementLines; ++block_line_count) {
        if (scan.next_text().empty()) {
            return scan.finish();
        }
        scan.advance();
    }
    scan.add(too_many_lines);
    return scan.finish();
}

}  // namespace

FieldResult hardware_requirements_check(const FieldView& field) {
    return run_requirement_rule(field, hardware_required, hardware_too_many_lines);
}

FieldResult software_requirements_check(const FieldView& field) {
    return run_requirement_rule(field, software_required, software_too_many_lines);
}

FieldResult two_line_description_check(const FieldView& field) {
    return run_block_rule(field, {Presence::value_or_next_line, two_line_required,
                                  kMaxTwoLineDescription, two_line_too_long});
}

FieldResult long_description_check(const FieldView& field) {
    return run_block_rule(
        field, limited_by_table(field, Presence::value_or_next_line, long_required, long_too_long));
}

FieldResult installation_instructions_check(const FieldView& field) {
    return run_block_rule(field, limited_by_table(field, Presence::value_or_next_line,
                                                  installation_required, installation_too_long));
}

FieldResult startup_instructions_check(const FieldView& field) {
    return run_block_rule(field, limited_by_table(field, Presence::value_or_next_line,
                                                  startup_required, startup_too_long));
}

FieldResult distribution_check(const FieldView& field) {
    return run_block_rule(field, limited_by_table(field, Presence::title_line_value,
                                                  distribution_required, distribution_too_long));
}

FieldResult asp_remarks_check(const FieldView& field) {
    return run_block_rule(field,
                          limited_by_table(field, Presence::optional, std::nullopt, asp_too_long));
}

FieldResult special_comments_check(const FieldView& field) {
    return run_block_rule(
        field, limited_by_table(field, Presence::optional, std::nullopt, special_too_long));
}

FieldResult vendor_remarks_check(const FieldView& field) {
    return run_block_rule(
        field, limited_by_table(field, Presence::optional, std::nullopt, vendor_too_long));
}

FieldResult company_name_check(const FieldView& field) {
    FieldScan scan(field);
    if (scan.value_is_empty() && next_line_is_empty(scan) && !field.author_name_given) {
        scan.add(company_required);
        return scan.finish();
    }
    scan.account_value();
    // The name may go on over one more line; both count toward the limit.
    const std::int16_t length =
        add_wrapping(scan.value().length, stored_length(scan.line_after_cursor()));
    if (length > field.entry.max_chars) {
        scan.add(company_too_long, field.entry.max_chars,
                 scan.value().length + stored_length(scan.line_after_cursor()));
    }
    return scan.finish();
}

FieldResult address_check(const FieldView& field) {
    FieldScan scan(field);
    const BlockRule presence{Presence::value_or_next_line_else_stop, address_required, 0,
                             address_too_long};
    if (!check_presence(scan, presence)) {
        return scan.finish();
    }
    scan.account_value();
    const Block block = scan_block(scan);
    scan.add_to_line_total(block.length);
    if (block.length > field.entry.max_chars) {
        // Too long an address is only a warning: it is shown at once and does not fail the file.
        scan.result().notices.push_back(
            {address_too_long, scan.cursor(), 0, field.entry.max_chars, block.measured});
    }
    const auto block_line_count = static_cast<std::int16_t>(1 + block.lines_taken);
    if (block_line_count > field.entry.max_lines) {
        scan.add(address_too_many_lines, field.entry.max_lines, block_line_count);
    }
    return scan.finish();
}

}  // namespace pdrchk
