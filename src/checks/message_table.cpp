/*
 * Keeps the words for each finding in one constant table and builds pdrchk.exe's console text from
 * it. A row's position is its code's number, so a lookup by code is a plain index, and two
 * compile-time checks behind the table hold the rows and ids to that scheme. For the console, the
 * row's shape decides which parts are joined and in what order. The words for pdrlint are handed
 * out as they stand, with their placeholders unfilled. Going from an id back to its code is the
 * one search through the rows.
 */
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
    // Serves the limits that checks take from the field table. A long description over its limit
    // gives the text, 2030, the middle and the line number; the measured length stays in the
    // finding and is not shown.
    limit_line,       // text, limit, middle, line number
    // Leaves the line number out even when the finding has one. The two requirement lists with too
    // many lines and the two stamp findings have this shape.
    text_alone,       // text
    // Neither line shows a position, although line_fault_finding passes on both the line and the
    // column of a bad margin.
    margin,           // the two margin lines
    // Belongs to invalid_format alone. The line number stands on the last of the three lines,
    // after two that are the same for every file.
    format_error,     // the three lines of a layout the walk cannot follow
    // Shared by too_many_lines and stamp_would_overfill, so the console uses the same words for a
    // file that is too long already and for one that the stamp would make too long. Their ids and
    // pdrlint's messages tell them apart.
    too_many_lines,   // the path and line number, then the rule
    // Belongs to address_too_long alone, which address_check puts among the notices and not among
    // the findings. The limit in its second line is the address row's 560 characters.
    address_warning,  // "Warning", then the limit line
    // Rows of this shape leave text and middle empty, and console_lines gives back no lines for
    // them.
    none,             // pdrchk.exe never prints it
};

// One row of the table: a code, its stable id, pdrchk.exe's words for it (none for what only
// pdrlint reports), and pdrlint's message, explanation and fix.
struct MessageRow {
    // Repeats what the row's position already says. That lets the compile-time check compare the
    // two, and code_of_id returns this member.
    FindingCode code;
    // The rows do not follow the order of the ids: PDR105 is in row 47, right behind PDR402 in row
    // 46, because the codes that only pdrlint reports come last in the enumeration.
    std::string_view id;
    // Must agree with the digit that follows "PDR" in the id; the build stops if it does not.
    Category category;
    // Selects the branch of console_lines, and with it whether text and middle are read at all.
    Shape shape;
    // Read for text_line, limit_line, text_alone and address_warning. The branches for margin,
    // format_error and too_many_lines name their constants themselves, so putting another text
    // into such a row does not change what the console shows.
    std::string_view text;
    // Filled only in rows of the shapes limit_line and address_warning, where it stands between
    // the limit and the line number. Both address limits have the same text, and the middle is
    // what tells a limit of characters from a limit of lines.
    std::string_view middle;
    // Not read for the console. Most rows leave out its last member, measure, and so get the
    // default wording in characters. The rows of address_too_many_lines and invalid_bbs_name give
    // their own, since one measures lines and the other only the characters before the dot.
    FindingHelp help;
};

using enum FindingCode;

// An index counted from 0, so it skips the three letters in front.
constexpr std::size_t kIdCategoryDigit = 3;  // "PDR1xx"

// One entry per code, laid out by hand so that each reads as a block.
// clang-format off
constexpr std::array kMessages{
    MessageRow{
        line_too_long,
        "PDR101",
        Category::lines,
        Shape::text_line,
        msg::kLineTooLong,
        {},
        {"line is longer than 75 characters",
         "A line holds more than 75 bytes, its margin included. Every byte counts as one "
         "character: a UTF-8 letter counts two to four, and a file with LF line ends is read as "
         "one long line. pdrchk.exe reports only the first long line and stops there.",
         "Break the line, or shorten it; save the file with CR LF line ends (pdrlint --fix "
         "converts them).",
         Severity::error}},
    MessageRow{
        bad_margin,
        "PDR102",
        Category::lines,
        Shape::margin,
        msg::kBadMargin,
        {},
        {"line does not begin with the 5-space margin",
         "A line that is not empty must begin with at least five spaces. A tab, a UTF-8 byte order "
         "mark, a non-breaking space, or a separator line holding one to four spaces all break the "
         "margin. pdrchk.exe prints this without a line number and stops at the first such line.",
         "Indent the line by at least five spaces, or empty a separator line completely.",
         Severity::error}},
    MessageRow{too_many_lines,
                "PDR103",
                Category::lines,
                Shape::too_many_lines,
                msg::kTooLongFound,
                {},
                {"more than 307 lines",
                 "A description holds at most 307 lines (pdrchk.exe's message says 300), even when "
                 "the 308th is empty.",
                 "Shorten the description to at most 307 lines, or at most 304 to have it stamped.",
                 Severity::error}},
    MessageRow{stamp_would_overfill,
                "PDR104",
                Category::lines,
                Shape::too_many_lines,
                msg::kTooLongFound,
                {},
                {"the stamp's three lines would take the file past 307 lines",
                 "A file of 305 to 307 lines passes every check but cannot be stamped: no later "
                 "run could read it with its stamp.",
                 "Shorten the description to at most 304 lines.", Severity::error}},
    MessageRow{
        invalid_title,
        "PDR201",
        Category::layout,
        Shape::text_line,
        msg::kInvalidTitle,
        {},
        {"expected the title {title}",
         "The line should start the next field but does not begin, after its margin, with that "
         "field's title, exactly, in upper case.",
         "Put the fields in their order with their exact titles, one empty line between fields.",
         Severity::error}},
    MessageRow{
        empty_line_required,
        "PDR202",
        Category::layout,
        Shape::text_line,
        msg::kEmptyLineRequired,
        {},
        {"missing empty line before this title",
         "A line that looks like a title (a colon right after the margin) follows a field that was "
         "not closed by an empty line. A line holding only spaces is not empty.",
         "Insert an empty line, holding nothing at all, before the title.", Severity::error}},
    MessageRow{
        invalid_format,
        "PDR203",
        Category::layout,
        Shape::format_error,
        msg::kBadFormat,
        {},
        {"the layout cannot be followed",
         "The file ends inside a field, or more than one line follows the empty line that closes "
         "the last field. Its likeliest cause is an extra empty line anywhere in the file; it ends "
         "the check and hides every other finding.",
         "End every field, the last one too, with one empty line; remove extra empty lines.",
         Severity::error}},
    MessageRow{space_required,
                "PDR204",
                Category::layout,
                Shape::text_line,
                msg::kSpaceRequired,
                {},
                {"a space is required after the title {title}",
                 "A value follows the title on its line without a space between them.",
                 "Put a space between the title and the value.", Severity::error}},
    MessageRow{program_name_required,
                "PDR301",
                Category::values,
                Shape::text_line,
                msg::kProgramNameRequired,
                {},
                {"the program name is required",
                 ":PROGRAM NAME: has no value on its line nor on the line below.",
                 "Give the program's name.", Severity::error}},
    MessageRow{version_required,
                "PDR302",
                Category::values,
                Shape::text_line,
                msg::kVersionRequired,
                {},
                {"the version is required", ":VERSION: has no value on its line.",
                 "Give the version on the title line.", Severity::error}},
    MessageRow{software_type_required,
                "PDR303",
                Category::values,
                Shape::text_line,
                msg::kSoftwareTypeRequired,
                {},
                {"the software type must be S, P, F, C or a run of them",
                 "The type is not one of S, P, F, C or a run of them in that order (SP, PF, FC, "
                 "SPF, PFC, SPFC), in upper case.",
                 "Use the letters: S shareware, P public domain, F freeware, C commercial.",
                 Severity::error}},
    MessageRow{disk_number_required,
                "PDR304",
                Category::values,
                Shape::text_line,
                msg::kDiskNumberRequired,
                {},
                {"the disk number is required", ":PART NUMBER: or :TOTAL PARTS: is empty.",
                 "Give the number, 1 to 99.", Severity::error}},
    MessageRow{invalid_disk_quantity,
                "PDR305",
                Category::values,
                Shape::text_line,
                msg::kInvalidDiskQuantity,
                {},
                {"the disk number must be 1 to 99",
                 "The disk number is 0, above 99, not a number, or longer than 2 characters.",
                 "Use a number from 1 to 99.", Severity::error}},
    MessageRow{
        category_required,
        "PDR306",
        Category::values,
        Shape::text_line,
        msg::kCategoryRequired,
        {},
        {"the category is required", ":CATEGORY: has no value on its line nor on the line below.",
         "Give the category.", Severity::error}},
    MessageRow{hardware_required,
                "PDR307",
                Category::values,
                Shape::text_line,
                msg::kHardwareRequired,
                {},
                {"the hardware requirements are required",
                 ":HARDWARE REQUIREMENTS: has no value on its line nor on the line below (a line "
                 "of spaces does not count).",
                 "List what the program needs.", Severity::error}},
    MessageRow{hardware_too_many_lines,
                "PDR308",
                Category::values,
                Shape::text_alone,
                msg::kHardwareTooManyLines,
                {},
                {"the hardware requirements hold more than 29 lines",
                 "The list of hardware requirements runs over more than 29 lines.",
                 "Shorten the list.", Severity::error}},
    MessageRow{software_required,
                "PDR309",
                Category::values,
                Shape::text_line,
                msg::kSoftwareRequired,
                {},
                {"the software requirements are required",
                 ":SOFTWARE REQUIREMENTS: has no value on its line nor on the line below.",
                 "List what the program needs.", Severity::error}},
    MessageRow{software_too_many_lines,
                "PDR310",
                Category::values,
                Shape::text_alone,
                msg::kSoftwareTooManyLines,
                {},
                {"the software requirements hold more than 29 lines",
                 "The list of software requirements runs over more than 29 lines.",
                 "Shorten the list.", Severity::error}},
    MessageRow{
        one_line_required,
        "PDR311",
        Category::values,
        Shape::text_line,
        msg::kOneLineRequired,
        {},
        {"the 1-line description is required", ":1 LINE DESCRIPTION: has no value on its line.",
         "Describe the program in at most 40 characters.", Severity::error}},
    MessageRow{one_line_too_long,
                "PDR312",
                Category::values,
                Shape::text_line,
                msg::kOneLineTooLong,
                {},
                {"the 1-line description is longer than 40 characters or goes on to a second line",
                 "The value holds more than 40 characters, or the line below is not empty (even a "
                 "line of spaces counts as a second line).",
                 "Shorten it to one line of at most 40 characters.", Severity::error}},
    MessageRow{two_line_required,
                "PDR313",
                Category::values,
                Shape::text_line,
                msg::kTwoLineRequired,
                {},
                {"the 2-line description is required",
                 ":2 LINE DESCRIPTION: has no value on its line nor on the line below.",
                 "Describe the program in at most 140 characters.", Severity::error}},
    MessageRow{two_line_too_long,
                "PDR314",
                Category::values,
                Shape::text_line,
                msg::kTwoLineTooLong,
                {},
                {"the 2-line description is longer than 140 characters",
                 "The description's lines hold more than 140 characters together, margins "
                 "included: its limit is characters, not lines.",
                 "Shorten it.", Severity::error}},
    MessageRow{long_required,
                "PDR315",
                Category::values,
                Shape::text_line,
                msg::kLongRequired,
                {},
                {"the long description is required",
                 ":LONG DESCRIPTION: has no value on its line nor on the line below.",
                 "Describe the program.", Severity::error}},
    MessageRow{
        long_too_long,
        "PDR316",
        Category::values,
        Shape::limit_line,
        msg::kLongTooLong,
        msg::kCharLimitAtLine,
        {"the long description is longer than {n} characters",
         "The block's lines hold more characters together than the field allows, margins included.",
         "Shorten it.", Severity::error}},
    MessageRow{installation_required,
                "PDR317",
                Category::values,
                Shape::text_line,
                msg::kInstallationRequired,
                {},
                {"the installation instructions are required",
                 ":INSTALLATION INSTRUCTIONS: has no value on its line nor on the line below.",
                 "Say how to install the program.", Severity::error}},
    MessageRow{
        installation_too_long,
        "PDR318",
        Category::values,
        Shape::limit_line,
        msg::kInstallationTooLong,
        msg::kCharLimitAtLine,
        {"the installation instructions are longer than {n} characters",
         "The block's lines hold more characters together than the field allows, margins included.",
         "Shorten them.", Severity::error}},
    MessageRow{startup_required,
                "PDR319",
                Category::values,
                Shape::text_line,
                msg::kStartupRequired,
                {},
                {"the startup instructions are required",
                 ":STARTUP INSTRUCTIONS: has no value on its line nor on the line below.",
                 "Say how to start the program.", Severity::error}},
    MessageRow{
        startup_too_long,
        "PDR320",
        Category::values,
        Shape::limit_line,
        msg::kStartupTooLong,
        msg::kCharLimitAtLine,
        {"the startup instructions are longer than {n} characters",
         "The block's lines hold more characters together than the field allows, margins included.",
         "Shorten them.", Severity::error}},
    MessageRow{keywords_required,
                "PDR321",
                Category::values,
                Shape::text_line,
                msg::kKeywordsRequired,
                {},
                {"keywords are required", ":KEYWORDS: has no value on its line.",
                 "Give a few keywords on the title line.", Severity::error}},
    MessageRow{file_list_format,
                "PDR322",
                Category::values,
                Shape::text_line,
                msg::kFileListFormat,
                {},
                {"the file list entry must be a DOS file name, a space and a description",
                 "An entry's name before its first space must have 1 to 12 characters, with at "
                 "most 8 before a dot; or a value stands on the list's title line.",
                 "Write each entry as NAME.EXT, a space, and the description, one per line below "
                 "the title.",
                 Severity::error}},
    MessageRow{file_list_required,
                "PDR323",
                Category::values,
                Shape::text_line,
                msg::kFileListRequired,
                {},
                {"the file list is required", "The list of files on the disk is empty.",
                 "List the files, one per line below the title.", Severity::error}},
    MessageRow{company_required,
                "PDR324",
                Category::values,
                Shape::text_line,
                msg::kCompanyRequired,
                {},
                {"the author name or the company name is required",
                 "Neither :AUTHOR NAME: nor :AUTHOR COMPANY NAME: has a value.",
                 "Give the author's name or the company's.", Severity::error}},
    MessageRow{company_too_long,
                "PDR325",
                Category::values,
                Shape::limit_line,
                msg::kCompanyTooLong,
                msg::kCharLimitAtLine,
                {"the company name is longer than {n} characters",
                 "The company's name and the line below it hold more characters together than the "
                 "field allows.",
                 "Shorten it.", Severity::error}},
    MessageRow{address_required,
                "PDR326",
                Category::values,
                Shape::text_line,
                msg::kAddressRequired,
                {},
                {"the address is required",
                 ":AUTHOR/COMPANY ADDRESS: has no value on its line nor on the line below.",
                 "Give the address.", Severity::error}},
    MessageRow{address_too_long,
                "PDR327",
                Category::values,
                Shape::address_warning,
                msg::kAddressTooLong,
                msg::kCharLimitAtLine,
                {"the address is longer than {n} characters",
                 "The address's lines hold more characters together than the field allows. "
                 "pdrchk.exe shows this at once as a warning; it does not fail the file.",
                 "Shorten the address.", Severity::warning}},
    MessageRow{address_too_many_lines,
                "PDR328",
                Category::values,
                Shape::limit_line,
                msg::kAddressTooLong,
                msg::kLineLimitAtLine,
                {"the address holds more than {n} lines",
                 "The address runs over more lines than the field allows.", "Shorten the address.",
                 Severity::error, "{m} lines, at most {n}"}},
    MessageRow{
        bbs_name_required,
        "PDR329",
        Category::values,
        Shape::text_line,
        msg::kBbsNameRequired,
        {},
        {"the suggested BBS name is required", ":SUGGESTED BBS NAME: has no value on its line.",
         "Give a DOS file name such as PROGNAME.ZIP.", Severity::error}},
    MessageRow{invalid_bbs_name,
                "PDR330",
                Category::values,
                Shape::text_line,
                msg::kInvalidBbsName,
                {},
                {"the BBS name must be a DOS file name with at most 7 characters before the dot",
                 "The name is longer than 12 characters, has no dot, or has more than 7 characters "
                 "before the dot.",
                 "Use a name such as PROGNAM.ZIP.", Severity::error,
                 "{m} characters before the dot, at most {n}"}},
    MessageRow{last_update_required,
                "PDR331",
                Category::values,
                Shape::text_line,
                msg::kLastUpdateRequired,
                {},
                {"the last update is required on the title line",
                 ":LAST UPDATE: has no value on its own line (the line below does not count).",
                 "Give the date on the title line.", Severity::error}},
    MessageRow{distribution_required,
                "PDR332",
                Category::values,
                Shape::text_line,
                msg::kDistributionRequired,
                {},
                {"{title} needs its value on the title line",
                 ":GENERAL DESCRIPTION/AUTHORIZATION INFO: has no value on its own line.",
                 "Begin the value on the title line.", Severity::error}},
    MessageRow{
        distribution_too_long,
        "PDR333",
        Category::values,
        Shape::limit_line,
        msg::kDistributionTooLong,
        msg::kCharLimitAtLine,
        {"the distribution info is longer than {n} characters",
         "The block's lines hold more characters together than the field allows, margins included.",
         "Shorten it.", Severity::error}},
    MessageRow{
        asp_too_long,
        "PDR334",
        Category::values,
        Shape::limit_line,
        msg::kAspTooLong,
        msg::kCharLimitAtLine,
        {"the ASP remarks are longer than {n} characters",
         "The block's lines hold more characters together than the field allows, margins included.",
         "Shorten them.", Severity::error}},
    MessageRow{
        special_too_long,
        "PDR335",
        Category::values,
        Shape::limit_line,
        msg::kSpecialTooLong,
        msg::kCharLimitAtLine,
        {"the special comments are longer than {n} characters",
         "The block's lines hold more characters together than the field allows, margins included.",
         "Shorten them.", Severity::error}},
    MessageRow{
        vendor_too_long,
        "PDR336",
        Category::values,
        Shape::limit_line,
        msg::kVendorTooLong,
        msg::kCharLimitAtLine,
        {"the vendor remarks are longer than {n} characters",
         "The block's lines hold more characters together than the field allows, margins included.",
         "Shorten them.", Severity::error}},
    MessageRow{spelling_required,
                "PDR337",
                Category::values,
                Shape::text_line,
                msg::kSpellingRequired,
                {},
                {"the spelling and virus check remark is required",
                 ":SPELL/VIRUS CHECK VERIFIED: has no value on its line nor on the line below.",
                 "Say that spelling and viruses were checked.", Severity::error}},
    MessageRow{
        previously_verified,
        "PDR401",
        Category::stamp,
        Shape::text_alone,
        msg::kPreviouslyVerified,
        {},
        {"the file already carries a stamp",
         "A stamp's marker stands after the fields; pdrchk.exe refuses to stamp the file again.",
         "Run pdrchk.exe V to re-verify it; to stamp anew, run pdrlint --unstamp first.",
         Severity::error}},
    MessageRow{verification_failed,
                "PDR402",
                Category::stamp,
                Shape::text_alone,
                msg::kVerificationFailed,
                {},
                {"the stamp does not verify",
                 "The file has no complete stamp, or its identifier no longer matches the file: it "
                 "was edited after stamping (a line or a value's length changed).",
                 "Edited after stamping: run pdrlint --unstamp to remove the three stamp lines, "
                 "then pdrchk.exe.",
                 Severity::error}},
    MessageRow{
        lf_line_end,
        "PDR105",
        Category::lines,
        Shape::none,
        {},
        {},
        {"the line ends are not CR LF",
         "In this format only a CR ends a line; a lone LF is an ordinary character of the line, so "
         "a file saved with LF line ends is read as one long line, and pdrchk.exe fails it. "
         "pdrlint reports this once, at line 1, and checks the rest of the text as it reads once "
         "converted. CR line ends alone pass pdrchk.exe, but most tools expect CR LF.",
         "Save the file with CR LF line ends; pdrlint --fix converts them.", Severity::warning}},
    MessageRow{missing_final_line_end,
                "PDR106",
                Category::lines,
                Shape::none,
                {},
                {},
                {"the last line has no line end",
                 "The text ends without a CR LF. pdrchk.exe accepts it and writes a line end "
                 "before its stamp.",
                 "End the last line with CR LF.", Severity::warning}},
    MessageRow{data_after_ctrl_z,
                "PDR107",
                Category::lines,
                Shape::none,
                {},
                {},
                {"data stands behind an early Ctrl-Z",
                 "A Ctrl-Z byte ends the text; what follows it is not checked. pdrchk.exe keeps it "
                 "behind the stamp.",
                 "Remove the Ctrl-Z and what follows it, unless it is meant to be there.",
                 Severity::warning}},
    MessageRow{lines_not_read,
                "PDR108",
                Category::lines,
                Shape::none,
                {},
                {},
                {"the rest of the file was not read",
                 "A line is so long that pdrlint stopped reading the file there, to keep time and "
                 "memory bounded.",
                 "Break the line; save the file with CR LF line ends.", Severity::error}},
    MessageRow{extra_empty_line,
                "PDR205",
                Category::layout,
                Shape::none,
                {},
                {},
                {"extra empty line",
                 "An empty line stands where the next field's title should; one empty line closes "
                 "a field, a second one breaks the layout. pdrchk.exe reports it as the format "
                 "error, or as an invalid title.",
                 "Delete the empty line.", Severity::error}},
    MessageRow{field_missing,
                "PDR206",
                Category::layout,
                Shape::none,
                {},
                {},
                {"field {title} missing before this line",
                 "A field is missing: the line holds the title of a later field. Every field must "
                 "stand in its place, even when it has no value.",
                 "Insert the field's title line and its closing empty line.", Severity::error}},
    MessageRow{
        title_case,
        "PDR207",
        Category::layout,
        Shape::none,
        {},
        {},
        {"title written in the wrong case, expected {title}",
         "The title matches the field's only when case is ignored; titles are compared exactly.",
         "Write the title in upper case, exactly as the layout guide has it.", Severity::error}},
    MessageRow{
        closing_line_missing,
        "PDR208",
        Category::layout,
        Shape::none,
        {},
        {},
        {"the last field has no closing empty line",
         "The file ends inside a field: every field, the last one too, is closed by an empty line.",
         "End the file with an empty line after the last field.", Severity::error}},
    MessageRow{extra_lines_at_end,
                "PDR209",
                Category::layout,
                Shape::none,
                {},
                {},
                {"more than one line after the last field",
                 "At most one line may follow the empty line that closes the last field (the "
                 "stamp's lines aside).",
                 "Delete the extra lines.", Severity::error}},
    MessageRow{paragraph_break,
                "PDR210",
                Category::layout,
                Shape::none,
                {},
                {},
                {"an empty line closes the field; to keep a paragraph break inside it, leave a "
                 "line of five spaces",
                 "An empty line ends a field, so the text after it is taken for the next title. "
                 "pdrchk.exe reports an invalid title, or a missing space after one, at the line "
                 "after the break; pdrlint reads the break as a line of spaces and goes on.",
                 "Put the margin's five spaces on the empty line; pdrlint --fix does it.",
                 Severity::error}},
    MessageRow{part_above_total,
                "PDR501",
                Category::advice,
                Shape::none,
                {},
                {},
                {"the part number is above the total parts",
                 ":PART NUMBER: is greater than :TOTAL PARTS:. pdrchk.exe does not compare them.",
                 "Check the disk numbers.", Severity::warning}},
    MessageRow{file_list_header,
                "PDR502",
                Category::advice,
                Shape::none,
                {},
                {},
                {"the file list's first entry looks like a heading",
                 "The first entry reads like a heading row (such as FILE NAME  DESCRIPTION), which "
                 "is checked as a file name.",
                 "Remove the heading; list the files only.", Severity::warning}},
    MessageRow{listed_file_missing,
                "PDR503",
                Category::advice,
                Shape::none,
                {},
                {},
                {"a file named in the list is not there",
                 "The file list names a file that is not beside the description (names are "
                 "compared ignoring case, as DOS does).",
                 "Add the file, or correct the list.", Severity::warning}},
    MessageRow{file_not_listed,
                "PDR504",
                Category::advice,
                Shape::none,
                {},
                {},
                {"a file is not in the file list",
                 "A file beside the description is not named in its file list (names are compared "
                 "ignoring case, as DOS does).",
                 "Add the file to the list, or remove it.", Severity::warning}},
    MessageRow{file_list_tab,
                "PDR505",
                Category::advice,
                Shape::none,
                {},
                {},
                {"a tab stands between the file name and its description",
                 "The layout separates a listed file's name from its description with a space; a "
                 "tab is not one, so pdrchk.exe may read the name and the description as one word "
                 "and fail the entry. pdrlint takes the name before the tab for the comparison "
                 "with the folder.",
                 "Put spaces between the name and the description; pdrlint --fix puts two.",
                 Severity::warning}},
    MessageRow{non_ascii,
                "PDR506",
                Category::advice,
                Shape::none,
                {},
                {},
                {"the line holds characters that are not ASCII",
                 "The file is meant for DOS, whose code page shows bytes above 127 as other "
                 "characters: a UTF-8 character of two to four bytes shows as two to four others. "
                 "pdrchk.exe passes such a file.",
                 "Write the text in ASCII; pdrlint --fix changes the characters that have a plain "
                 "ASCII form (quotes, dashes, (C) (R) (TM), ...).",
                 Severity::warning}},
};
// clang-format on

constexpr bool table_follows_the_codes() {
    // Finds a row that is missing, doubled or out of place before the end. If the row of
    // bad_margin were dropped, row 1 would hold too_many_lines, whose value is 2, and the
    // comparison would fail there.
    for (std::size_t i = 0; i < kMessages.size(); ++i) {
        // A scoped enumeration does not turn into a number by itself, hence the cast. No code is
        // given an explicit value, so they count up from 0: invalid_title, the fifth, is 4 and has
        // to stand in row 4.
        if (static_cast<std::size_t>(kMessages[i].code) != i) {
            return false;
        }
    }
    // Rows left out at the very end get past the loop, because those before them are all in place,
    // so the count is compared as well. The last code, non_ascii, has the value 62, which calls
    // for 63 rows. A code added behind it needs a row and also a new kLastFindingCode; this
    // comparison knows the end of the enumeration only through that constant.
    return kMessages.size() == static_cast<std::size_t>(kLastFindingCode) + 1;
}
// Without this, a table with a shifted row would still compile, and each lookup from that row on
// would give another finding's id and words. A new code therefore goes into the same place in the
// table as in the enumeration.
static_assert(table_follows_the_codes(), "one row per code, in the order of the codes");

// An id's hundreds name its category: PDR1xx the lines, PDR2xx the order of the fields, and so
// on, as the documentation lists them.
constexpr bool ids_follow_the_categories() {
    // Looks at the category digit only. The two digits after it are not compared with anything, so
    // the number for a new row has to be picked with the existing ids in view.
    for (const MessageRow& row : kMessages) {
        // For PDR322 the character is '3', and '3' - '1' is 2, the value of Category::values. A
        // '0' would give -1, which the cast turns into a huge number that matches no category.
        const auto hundreds = static_cast<std::size_t>(row.id[kIdCategoryDigit] - '1');
        // Depends on the order in which Category lists its values: lines is 0, layout 1, values 2,
        // stamp 3 and advice 4, for the digits 1 to 5. A category inserted between them would move
        // the later ones up and stop the build, whereas one added at the end takes the digit 6.
        if (hundreds != static_cast<std::size_t>(row.category)) {
            return false;
        }
    }
    return true;
}
// The category and the id are typed separately in each row. If they could differ, category_of
// would put a finding into one group while its printed id placed it in another.
static_assert(ids_follow_the_categories(), "each id in its category's hundreds");

// The way into the table for the functions that start from a code. The reference is to static
// storage, so the row, and the views taken from it, stay valid for the whole run and callers need
// not copy them.
const MessageRow& row_of(FindingCode code) {
    // The index is not tested at run time. It is in range for each named code, because the first
    // static_assert ties the rows to the codes. A number cast to FindingCode would have to be
    // tested before it gets here, with 62 as the highest that has a row.
    return kMessages[static_cast<std::size_t>(code)];
}

// Copies both parts into a string of its own, so a temporary, such as the text of a number, may be
// passed in. Nothing is put between the parts: a space wanted there has to belong to one of them.
std::string joined(std::string_view a, std::string_view b) {
    std::string text(a);
    text += b;
    return text;
}

std::string limit_line(const MessageRow& row, const Finding& finding) {
    // The number is the limit; the measured value has a member of its own and is left out. The
    // middle is made into a string first because the + here joins strings, not a string and a
    // view.
    return joined(row.text, decimal(finding.number)) + std::string(row.middle) +
           decimal(finding.line);
}

}  // namespace

// Gives a view of the table's own characters, so nothing is allocated. Passing the result to
// code_of_id leads back to the same code.
std::string_view code_id(FindingCode code) {
    return row_of(code).id;
}

// Reads the row's member and does not work the category out from the id. The second static_assert
// has already shown at compile time that both say the same.
Category category_of(FindingCode code) {
    return row_of(code).category;
}

// Hands out the table's own entry, not a copy. The summary can hold {title}, as for invalid_title,
// or {n}, as for long_too_long, and measure holds both {m} and {n}. Whoever shows these texts has
// to fill the placeholders in, since nothing in these functions does.
const FindingHelp& help_of(FindingCode code) {
    return row_of(code).help;
}

// The inverse of code_id, for ids that arrive as text. The match is exact: "pdr101" in small
// letters, "PDR1" or an empty text gives nothing, so the caller has to handle an unknown id.
std::optional<FindingCode> code_of_id(std::string_view id) {
    // Goes through the rows one after the other. They are sorted by code and not by id, so a
    // binary search on the id would miss some: PDR105 is found only after 47 other rows.
    for (const MessageRow& row : kMessages) {
        // The first row with the id wins. Two rows with the same id would make the later code
        // impossible to reach from its id, so each id may be used only once.
        if (row.id == id) {
            return row.code;
        }
    }
    return std::nullopt;
}

// Returns the lines in the order in which they are to be shown and prints nothing itself. There is
// one line for text_line, limit_line and text_alone, two for margin, too_many_lines and
// address_warning, three for format_error, and none for the shape none. The path is used by
// too_many_lines only; for other shapes its value does not matter.
std::vector<std::string> console_lines(const Finding& finding, std::string_view shown_path) {
    const MessageRow& row = row_of(finding.code);
    // There is no default case, so a compiler that warns of unhandled enumerators points here when
    // a shape is added. Without a case of its own, a new shape would leave the switch and give no
    // lines.
    switch (row.shape) {
        case Shape::text_line:
            // The line goes in as the finding holds it. Its default is 0, so whoever makes a
            // finding of this shape has to set it for the text to name a real line.
            return {joined(row.text, decimal(finding.line))};
        case Shape::limit_line:
            // An ASP text of 2100 characters arrives here with 2030 as its number and 2100 as its
            // measured value, and only the 2030 gets into the line.
            return {limit_line(row, finding)};
        case Shape::text_alone:
            // The row holds a view and the result holds strings that own their characters, hence
            // the conversion.
            return {std::string(row.text)};
        case Shape::margin:
            // A row has room for one text, while this shape needs a second line with the rule, so
            // both constants are named here.
            return {std::string(msg::kBadMargin), std::string(msg::kBadMarginRule)};
        case Shape::format_error:
            // The first two lines are fixed. Only the third depends on the finding, and it has a
            // constant of its own in front of the number.
            return {std::string(msg::kBadFormat), std::string(msg::kOrderLayout),
                    joined(msg::kErrorAtLine, decimal(finding.line))};
        case Shape::too_many_lines:
            // The first line is put together from four parts: a constant, the path, a second
            // constant and the line number. The path appears exactly as the caller passed it, so
            // any shortening has to be done before the call. The rule follows as a line of its
            // own.
            return {joined(msg::kTooLongFound, shown_path) + std::string(msg::kTooLongAtLine) +
                        decimal(finding.line),
                    std::string(msg::kTooLongRule)};
        case Shape::address_warning:
            // The warning's heading has to come first, as the limit line behind it reads like that
            // of an ordinary finding. The row's text and middle are used here just as for
            // limit_line.
            return {std::string(msg::kAddressWarning), limit_line(row, finding)};
        case Shape::none:
            // Listed although it does nothing, so that the switch names each shape. It leads to
            // the empty result below.
            break;
    }
    // An empty result is a normal answer, so a caller must not count on a first line being there.
    // The return also covers a shape value without a case, for which the function would otherwise
    // end without a result.
    return {};
}

}  // namespace pdrchk
