#include "checks/message_table.h"

#include <array>
#include <cstddef>

#include "checks/messages.h"
#include "layout/text.h"

namespace pdrchk {
namespace {

// How a finding's console text is put together.
enum class Shape {
    text_line,        // text, line number
    limit_line,       // text, limit, middle, line number
    text_alone,       // text
    margin,           // the two margin lines
    format_error,     // the three lines of a layout the walk cannot follow
    too_many_lines,   // the path and line number, then the rule
    address_warning,  // "Warning", then the limit line
};

struct MessageSpec {
    FindingCode code;
    std::string_view id;
    Shape shape;
    std::string_view text;
    std::string_view middle = {};
};

using enum FindingCode;

constexpr std::array kMessages{
    MessageSpec{line_too_long, "PDR101", Shape::text_line, msg::kLineTooLong},
    MessageSpec{bad_margin, "PDR102", Shape::margin, msg::kBadMargin},
    MessageSpec{too_many_lines, "PDR103", Shape::too_many_lines, msg::kTooLongFound},
    MessageSpec{stamp_would_overfill, "PDR104", Shape::too_many_lines, msg::kTooLongFound},
    MessageSpec{invalid_title, "PDR201", Shape::text_line, msg::kInvalidTitle},
    MessageSpec{empty_line_required, "PDR202", Shape::text_line, msg::kEmptyLineRequired},
    MessageSpec{invalid_format, "PDR203", Shape::format_error, msg::kBadFormat},
    MessageSpec{space_required, "PDR204", Shape::text_line, msg::kSpaceRequired},
    MessageSpec{program_name_required, "PDR301", Shape::text_line, msg::kProgramNameRequired},
    MessageSpec{version_required, "PDR302", Shape::text_line, msg::kVersionRequired},
    MessageSpec{software_type_required, "PDR303", Shape::text_line, msg::kSoftwareTypeRequired},
    MessageSpec{disk_number_required, "PDR304", Shape::text_line, msg::kDiskNumberRequired},
    MessageSpec{invalid_disk_quantity, "PDR305", Shape::text_line, msg::kInvalidDiskQuantity},
    MessageSpec{category_required, "PDR306", Shape::text_line, msg::kCategoryRequired},
    MessageSpec{hardware_required, "PDR307", Shape::text_line, msg::kHardwareRequired},
    MessageSpec{hardware_too_many_lines, "PDR308", Shape::text_alone, msg::kHardwareTooManyLines},
    MessageSpec{software_required, "PDR309", Shape::text_line, msg::kSoftwareRequired},
    MessageSpec{software_too_many_lines, "PDR310", Shape::text_alone, msg::kSoftwareTooManyLines},
    MessageSpec{one_line_required, "PDR311", Shape::text_line, msg::kOneLineRequired},
    MessageSpec{one_line_too_long, "PDR312", Shape::text_line, msg::kOneLineTooLong},
    MessageSpec{two_line_required, "PDR313", Shape::text_line, msg::kTwoLineRequired},
    MessageSpec{two_line_too_long, "PDR314", Shape::text_line, msg::kTwoLineTooLong},
    MessageSpec{long_required, "PDR315", Shape::text_line, msg::kLongRequired},
    MessageSpec{long_too_long, "PDR316", Shape::limit_line, msg::kLongTooLong,
                msg::kCharLimitAtLine},
    MessageSpec{installation_required, "PDR317", Shape::text_line, msg::kInstallationRequired},
    MessageSpec{installation_too_long, "PDR318", Shape::limit_line, msg::kInstallationTooLong,
                msg::kCharLimitAtLine},
    MessageSpec{startup_required, "PDR319", Shape::text_line, msg::kStartupRequired},
    MessageSpec{startup_too_long, "PDR320", Shape::limit_line, msg::kStartupTooLong,
                msg::kCharLimitAtLine},
    MessageSpec{keywords_required, "PDR321", Shape::text_line, msg::kKeywordsRequired},
    MessageSpec{file_list_format, "PDR322", Shape::text_line, msg::kFileListFormat},
    MessageSpec{file_list_required, "PDR323", Shape::text_line, msg::kFileListRequired},
    MessageSpec{company_required, "PDR324", Shape::text_line, msg::kCompanyRequired},
    MessageSpec{company_too_long, "PDR325", Shape::limit_line, msg::kCompanyTooLong,
                msg::kCharLimitAtLine},
    MessageSpec{address_required, "PDR326", Shape::text_line, msg::kAddressRequired},
    MessageSpec{address_too_long, "PDR327", Shape::address_warning, msg::kAddressTooLong,
                msg::kCharLimitAtLine},
    MessageSpec{address_too_many_lines, "PDR328", Shape::limit_line, msg::kAddressTooLong,
                msg::kLineLimitAtLine},
    MessageSpec{bbs_name_required, "PDR329", Shape::text_line, msg::kBbsNameRequired},
    MessageSpec{invalid_bbs_name, "PDR330", Shape::text_line, msg::kInvalidBbsName},
    MessageSpec{last_update_required, "PDR331", Shape::text_line, msg::kLastUpdateRequired},
    MessageSpec{distribution_required, "PDR332", Shape::text_line, msg::kDistributionRequired},
    MessageSpec{distribution_too_long, "PDR333", Shape::limit_line, msg::kDistributionTooLong,
                msg::kCharLimitAtLine},
    MessageSpec{asp_too_long, "PDR334", Shape::limit_line, msg::kAspTooLong, msg::kCharLimitAtLine},
    MessageSpec{special_too_long, "PDR335", Shape::limit_line, msg::kSpecialTooLong,
                msg::kCharLimitAtLine},
    MessageSpec{vendor_too_long, "PDR336", Shape::limit_line, msg::kVendorTooLong,
                msg::kCharLimitAtLine},
    MessageSpec{spelling_required, "PDR337", Shape::text_line, msg::kSpellingRequired},
    MessageSpec{previously_verified, "PDR401", Shape::text_alone, msg::kPreviouslyVerified},
    MessageSpec{verification_failed, "PDR402", Shape::text_alone, msg::kVerificationFailed},
};

constexpr bool table_follows_the_codes() {
    for (std::size_t i = 0; i < kMessages.size(); ++i) {
        if (static_cast<std::size_t>(kMessages[i].code) != i) {
            return false;
        }
    }
    return kMessages.size() == static_cast<std::size_t>(verification_failed) + 1;
}
static_assert(table_follows_the_codes(), "one row per code, in the order of the codes");

const MessageSpec& spec_of(FindingCode code) {
    return kMessages[static_cast<std::size_t>(code)];
}

std::string joined(std::string_view a, std::string_view b) {
    std::string text(a);
    text += b;
    return text;
}

std::string limit_line(const MessageSpec& spec, const Finding& finding) {
    return joined(spec.text, decimal(finding.number)) + std::string(spec.middle) +
           decimal(finding.line);
}

}  // namespace

std::string_view code_id(FindingCode code) {
    return spec_of(code).id;
}

std::vector<std::string> console_lines(const Finding& finding, std::string_view shown_path) {
    const MessageSpec& spec = spec_of(finding.code);
    switch (spec.shape) {
        case Shape::text_line:
            return {joined(spec.text, decimal(finding.line))};
        case Shape::limit_line:
            return {limit_line(spec, finding)};
        case Shape::text_alone:
            return {std::string(spec.text)};
        case Shape::margin:
            return {std::string(msg::kBadMargin), std::string(msg::kBadMarginRule)};
        case Shape::format_error:
            return {std::string(msg::kBadFormat), std::string(msg::kOrderLayout),
                    joined(msg::kErrorAtLine, decimal(finding.line))};
        case Shape::too_many_lines:
            return {joined(msg::kTooLongFound, shown_path) + std::string(msg::kTooLongAtLine) +
                        decimal(finding.line),
                    std::string(msg::kTooLongRule)};
        case Shape::address_warning:
            return {std::string(msg::kAddressWarning), limit_line(spec, finding)};
    }
    return {};
}

}  // namespace pdrchk
