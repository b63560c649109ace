/*
 * Turns a line's raw bytes, or the counts of a text's line ends, into sentences about what an
 * editor does not show. hints_for_line picks one of three builders by the topic of the finding;
 * the margin and empty-line builders find the first byte that should not be there and let
 * hidden_byte_at name it, while the length builder compares bytes with characters. hints_for_file
 * takes the other path: count_line_ends tallies the text, and the tally alone decides on at most
 * one note. No state is kept between calls, and columns count bytes from 1.
 */
#include "lint/hints.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "format/report.h"
#include "format/utf8.h"

namespace pdrchk::lint {
namespace {

// Starts with its own semicolon, so it is appended to a sentence that has no closing mark yet.
constexpr std::string_view kRunFix = "; run pdrlint --fix";
constexpr unsigned kNibbleBits = 4;
constexpr std::uint8_t kNibbleMask = 0x0F;
// A minimum, not a maximum: a larger code point such as 1F600 is written with five digits.
constexpr std::size_t kCodePointDigits = 4;
// The same number as kNoBreakSpace but another test: this one is compared with a raw byte, the
// other with a decoded code point.
constexpr std::uint8_t kLatin1NoBreakSpace = 0xA0;
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;
constexpr char32_t kNoBreakSpace = 0xA0;

// Characters that show as a space, or as nothing, and are not the space the format counts.
struct InvisibleCharacter {
    char32_t first;
    char32_t last;
    std::string_view name;
};
// Both ends of a range belong to it. Each name brings its own article because it is put into a
// sentence as it stands.
constexpr InvisibleCharacter kInvisibleCharacters[] = {
    {0x00A0, 0x00A0, "a non-breaking space"}, {0x2000, 0x200A, "a typographic space"},
    {0x200B, 0x200B, "a zero-width space"},   {0x202F, 0x202F, "a narrow non-breaking space"},
    {0x3000, 0x3000, "an ideographic space"}, {0xFEFF, 0xFEFF, "a zero-width no-break space"},
};

std::optional<std::string_view> invisible_name(char32_t code_point) {
    for (const InvisibleCharacter& kind : kInvisibleCharacters) {
        if (code_point >= kind.first && code_point <= kind.last) {
            return kind.name;
        }
    }
    return std::nullopt;
}

std::string hex_byte(std::uint8_t byte) {
    std::string digits;
    append_hex_byte(digits, byte);
    return digits;
}

// "C2 A0"
std::string hex_bytes(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += hex_byte(static_cast<std::uint8_t>(c));
    }
    return text;
}

// "U+00A0"
std::string code_point_name(char32_t code_point) {
    std::string digits;
    // Digits come out lowest first, so each is put in front. For A0 the loop inserts 0, then A;
    // rest is now 0 but only two digits exist, so two more zeros follow and give 00A0.
    for (char32_t rest = code_point; rest != 0 || digits.size() < kCodePointDigits;
         rest >>= kNibbleBits) {
        digits.insert(digits.begin(), kHexDigits[rest & kNibbleMask]);
    }
    return "U+" + digits;
}

// Takes a 0-based byte index, so a character that follows one of two bytes at the start of the
// line is in column 3, not 2.
std::string column_text(std::size_t index) {
    return "column " + std::to_string(index + 1);
}

constexpr bool is_control(std::uint8_t byte) {
    return byte < kFirstPrintable || byte == kDelete;
}

// "5 spaces", "2 tabs", "3 spaces and 1 tab"
std::string blanks_text(std::string_view blanks) {
    // Whatever is not a tab is counted as a space, so the caller must pass a run of spaces and
    // tabs only.
    const auto tabs = static_cast<std::size_t>(std::count(blanks.begin(), blanks.end(), '\t'));
    const std::size_t spaces = blanks.size() - tabs;
    if (tabs == 0) {
        return counted(spaces, "space", "spaces");
    }
    if (spaces == 0) {
        return counted(tabs, "tab", "tabs");
    }
    return counted(spaces, "space", "spaces") + " and " + counted(tabs, "tab", "tabs");
}

// What an author cannot see at `at`, described with its column; nothing for a visible byte.
std::optional<std::string> hidden_byte_at(std::string_view line, std::size_t at) {
    const auto byte = static_cast<std::uint8_t>(line[at]);
    // Must come before the control test: a tab is byte 09, below kFirstPrintable, and would be
    // reported as a control byte.
    if (line[at] == '\t') {
        return "a tab at " + column_text(at);
    }
    if (is_control(byte)) {
        return "a control byte " + hex_byte(byte) + " at " + column_text(at);
    }
    // A decoded character settles the matter: C2 A0 at index 0 gives "a non-breaking space
    // (U+00A0, bytes C2 A0) at column 1", while a visible one such as an accented letter gives
    // nothing.
    if (const std::optional<Utf8Character> character = multibyte_character_at(line, at)) {
        if (const std::optional<std::string_view> name = invisible_name(character->code_point)) {
            return std::string(*name) + " (" + code_point_name(character->code_point) + ", bytes " +
                   hex_bytes(line.substr(at, character->length)) + ") at " + column_text(at);
        }
        return std::nullopt;
    }
    // No UTF-8 character can begin with A0, so a byte A0 found here stands for itself in a
    // single-byte code page.
    if (byte == kLatin1NoBreakSpace) {
        return "byte A0 at " + column_text(at) +
               ", a non-breaking space in Latin-1 and Windows-1252";
    }
    return std::nullopt;
}

// Whether pdrlint --fix replaces what stands at `at` (a tab in the margin, a UTF-8
// non-breaking space).
bool fix_replaces(std::string_view line, std::size_t at) {
    if (line[at] == '\t') {
        return true;
    }
    const std::optional<Utf8Character> character = multibyte_character_at(line, at);
    return character && character->code_point == kNoBreakSpace;
}

std::vector<std::string> margin_hints(std::string_view line, int line_number) {
    std::vector<std::string> notes;
    // Returns at once because the same three bytes decode to U+FEFF, which hidden_byte_at would
    // name a second time as a zero-width no-break space. On later lines that name is the one used.
    if (line_number == 1 && line.starts_with(kUtf8ByteOrderMark)) {
        notes.push_back(
            "the file starts with a UTF-8 byte order mark (bytes EF BB BF), which editors do "
            "not show" +
            std::string(kRunFix));
        return notes;
    }
    // Skips spaces only, unlike not_empty_hints: in the margin a tab is itself the thing to
    // report.
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string_view::npos) {
        if (const std::optional<std::string> hidden = hidden_byte_at(line, first)) {
            std::string note = *hidden + "; the margin takes plain spaces only";
            if (fix_replaces(line, first)) {
                note += kRunFix;
            }
            notes.push_back(note);
        }
    }
    // Adds to the note above rather than replacing it: a space followed by a tab yields one note
    // for the tab at column 2 and one for "1 space and 1 tab".
    if (holds_only_blanks(line)) {
        notes.push_back("the line holds " + blanks_text(line) +
                        "; an empty line must hold nothing");
    }
    return notes;
}

std::vector<std::string> not_empty_hints(std::string_view line) {
    if (holds_only_blanks(line)) {
        return {"the line holds " + blanks_text(line) + "; an empty line must hold nothing" +
                std::string(kRunFix)};
    }
    const std::size_t first = line.find_first_not_of(" \t");
    // hidden_byte_at indexes the line directly, so it must not be given npos.
    if (first == std::string_view::npos) {
        return {};
    }
    // Only the first byte that is neither space nor tab is looked at. If it is visible the author
    // can see why the line is not empty, and no note is made.
    if (const std::optional<std::string> hidden = hidden_byte_at(line, first)) {
        return {"the line holds " + *hidden + "; an empty line must hold nothing"};
    }
    return {};
}

// The bytes are a view into the line being measured, so a value must not outlive that line.
struct FirstMultibyte {
    std::string_view bytes;
    char32_t code_point = 0;
};

std::string quoted_character(const FirstMultibyte& character) {
    // An invisible character between quotes would look like an empty or blank string, so it is
    // named instead.
    if (const std::optional<std::string_view> name = invisible_name(character.code_point)) {
        return std::string(*name) + " (" + code_point_name(character.code_point) + ")";
    }
    return '"' + std::string(character.bytes) + '"';
}

// How a width hint speaks of the line: all of it, or its first bytes only.
enum class WidthWording { whole_line, prefix };
constexpr WidthWording kWholeLineWording = WidthWording::whole_line;
constexpr WidthWording kPrefixWording = WidthWording::prefix;

// Compares characters with bytes and names the first multibyte character as the example. The bytes
// C3 A9 20 61 make 3 characters in 4 bytes, and the note adds that the first one takes 2 bytes.
// Gives nothing when no multibyte character occurs, since the two counts are then equal.
std::optional<std::string> width_hint(std::string_view line, WidthWording wording) {
    std::size_t characters = 0;
    std::optional<FirstMultibyte> first;
    // The count goes up in the loop header, so the continue below counts too: a byte that starts
    // no multibyte character, even a malformed one, is one character.
    for (std::size_t at = 0; at < line.size(); ++characters) {
        const std::optional<Utf8Character> character = multibyte_character_at(line, at);
        if (!character) {
            ++at;
            continue;
        }
        if (!first) {
            first = FirstMultibyte{line.substr(at, character->length), character->code_point};
        }
        at += character->length;
    }
    if (!first) {
        return std::nullopt;
    }
    const std::string shown = wording == WidthWording::whole_line
                                  ? "the line shows " + std::to_string(characters) +
                                        " characters but holds " + std::to_string(line.size()) +
                                        " bytes"
                                  : "the line's first " + std::to_string(line.size()) +
                                        " bytes show " + std::to_string(characters) + " characters";
    return shown + "; the limit counts bytes, and " + quoted_character(*first) + " is " +
           std::to_string(first->bytes.size()) + " bytes in UTF-8";
}

std::vector<std::string> length_hints(std::string_view line, std::size_t whole_length) {
    // The line comes without its own line end, so an LF found here lies inside it. This is tested
    // before the prefix case and so applies to both.
    const std::size_t lone_lf = line.find(kLf);
    if (lone_lf != std::string_view::npos) {
        // The line is what an editor shows as several; counting its characters would mislead.
        return {"a lone LF at " + column_text(lone_lf) + " does not end a line here" +
                std::string(kRunFix)};
    }
    std::vector<std::string> notes;
    // A whole_length of 0, or one equal to line.size(), means that the whole line is at hand;
    // neither passes this test.
    if (whole_length > line.size()) {
        // Only the line's first bytes are known: what they show, and nothing of its end.
        if (std::optional<std::string> width = width_hint(line, kPrefixWording)) {
            notes.push_back(std::move(*width));
        }
        return notes;
    }
    if (std::optional<std::string> width = width_hint(line, kWholeLineWording)) {
        notes.push_back(std::move(*width));
    }
    const std::size_t last_visible = line.find_last_not_of(" \t");
    // The npos test is needed: npos + 1 wraps to 0, and a line of blanks alone would be described
    // as ending in all of itself. For "ab" and two spaces, last_visible is 1, and the two bytes
    // from index 2 are reported.
    if (last_visible != std::string_view::npos && last_visible + 1 < line.size()) {
        notes.push_back("the line ends in " + blanks_text(line.substr(last_visible + 1)) +
                        ", which count toward the limit" + std::string(kRunFix));
    }
    return notes;
}

}  // namespace

// The order of kinds is fixed, and the result is an empty string when all three counts are 0.
std::string line_end_tally(const LineEndCounts& counts) {
    std::string tally;
    const auto add = [&](std::size_t count, std::string_view kind) {
        if (count == 0) {
            return;
        }
        if (!tally.empty()) {
            tally += ", ";
        }
        tally += std::to_string(count) + ' ';
        tally += kind;
    };
    add(counts.cr_lf, "CR LF");
    add(counts.cr_alone, "CR");
    add(counts.lf_alone, "LF");
    return tally;
}

std::vector<std::string> hints_for_line(std::string_view line, const HintContext& context) {
    switch (context.topic) {
        case HintTopic::line_too_long:
            return length_hints(line, context.whole_length);
        case HintTopic::bad_margin:
            return margin_hints(line, context.line_number);
        case HintTopic::line_not_empty:
            return not_empty_hints(line);
    }
    // Reached only by a topic value that is none of the enumerators.
    return {};
}

// Jumps from one CR or LF to the next with memchr (string_view::find) rather than testing
// every byte; npos, the largest size, sorts after any place.
LineEndCounts count_line_ends(std::string_view text) {
    LineEndCounts counts;
    int line = 1;
    std::size_t next_cr = text.find(kCr);
    std::size_t next_lf = text.find(kLf);
    while (next_cr != std::string_view::npos || next_lf != std::string_view::npos) {
        if (next_cr < next_lf) {
            if (next_lf == next_cr + 1) {
                ++counts.cr_lf;
                // Moves past the LF of the pair, which would otherwise be counted again as a lone
                // LF.
                next_lf = text.find(kLf, next_lf + 1);
            } else {
                ++counts.cr_alone;
            }
            // Only a CR, alone or with its LF, moves to the next line; the branch for a lone LF
            // leaves the number as it is.
            ++line;
            next_cr = text.find(kCr, next_cr + 1);
        } else {
            ++counts.lf_alone;
            // Lines count from 1, so 0 means that no lone LF has been met yet.
            if (counts.first_lf_alone_line == 0) {
                counts.first_lf_alone_line = line;
            }
            next_lf = text.find(kLf, next_lf + 1);
        }
    }
    return counts;
}

std::vector<std::string> hints_for_file(std::string_view file_bytes) {
    return hints_for_file(count_line_ends(text_before_ctrl_z(file_bytes)));
}

// The tests run from the lone LF down, and each relies on those before it having failed. Counts of
// 3 CR LF and 1 LF give the mixed note with the tally and the line of the first LF.
std::vector<std::string> hints_for_file(const LineEndCounts& counts) {
    const bool any_cr = counts.cr_lf + counts.cr_alone > 0;
    if (counts.lf_alone > 0 && !any_cr) {
        return {
            "the file uses LF line ends; a lone LF does not end a line here, so the whole "
            "text reads as one line" +
            std::string(kRunFix)};
    }
    if (counts.lf_alone > 0) {
        return {"the file mixes line ends (" + line_end_tally(counts) +
                "); a lone LF does not end a line here, the first one is in line " +
                std::to_string(counts.first_lf_alone_line) + std::string(kRunFix)};
    }
    if (counts.cr_alone > 0 && counts.cr_lf == 0) {
        return {"the file uses CR line ends; pdrchk.exe reads them, but most tools expect CR LF" +
                std::string(kRunFix)};
    }
    // No lone LF is left at this point and cr_lf is above 0, so the mix is of CR and CR LF.
    if (counts.cr_alone > 0) {
        return {"the file mixes line ends (" + line_end_tally(counts) +
                "); pdrchk.exe reads both, but most tools expect CR LF" + std::string(kRunFix)};
    }
    // Either each line end is CR LF or the text has none.
    return {};
}

}  // namespace pdrchk::lint
