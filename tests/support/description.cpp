/*
 * Keeps a description as 33 lists of lines, one per field, plus trailing lines, and flattens them
 * when asked. The constructor fills each field with its title and an accepted value, and the
 * setters replace whole fields and return the object so that calls chain. lines() adds the empty
 * line that closes each field, so stored fields do not hold it, and title_line counts by the same
 * rule.
 */
#include "support/description.h"

#include "checks/field_table.h"

namespace pdrchk::testing {
namespace {

// A value that each field's rule accepts, by field number.
constexpr std::array<std::string_view, 33> kValidValues{
    "TESTPROG",        // 1
    "1.0",             // 2
    "Free",            // 3
    "S",               // 4
    "None",            // 5
    "Everything",      // 6
    "1",               // 7
    "1",               // 8
    "Utilities",       // 9
    "Any PC",          // 10
    "DOS 3.3",         // 11
    "A test program",  // 12
    "Two lines",       // 13
    "Long text",       // 14
    "Copy it",         // 15
    "Run it",          // 16
    "test",            // 17
    "",                // 18
    "A. Writer",       // 19
    "",                // 20
    "1 Main St",       // 21
    "",                // 22
    "",                // 23
    "",                // 24
    "",                // 25
    "",                // 26
    "TEST.ZIP",        // 27
    "1994-01-01",      // 28
    "Free to use",     // 29
    "",                // 30
    "",                // 31
    "",                // 32
    "Yes",             // 33
};

}  // namespace

std::string margined(std::string_view text) {
    std::string line(5, ' ');
    return line.append(text);
}

Description::Description() {
    // Field numbers start at 1 and array indexes at 0, hence the shift by one here and in the
    // other methods.
    for (int field = 1; field <= kFieldCount; ++field) {
        const std::string_view value = kValidValues[static_cast<std::size_t>(field - 1)];
        std::string line = margined(title(static_cast<std::int16_t>(field)));
        if (!value.empty()) {
            line.append(" ").append(value);
        }
        fields_[static_cast<std::size_t>(field - 1)] = {line};
    }
    // The file list takes its entries on the lines below its title.
    fields_[17].push_back(margined("TESTPROG.EXE The program"));
}

Description& Description::set(int field_number, std::initializer_list<std::string_view> texts) {
    std::vector<std::string> lines;
    for (const std::string_view text : texts) {
        lines.push_back(text.empty() ? std::string() : margined(text));
    }
    return set_raw(field_number, std::move(lines));
}

Description& Description::set_raw(int field_number, std::vector<std::string> lines) {
    // at() throws std::out_of_range for a number outside 1 to 33; 0 wraps to a huge index and is
    // caught too.
    fields_.at(static_cast<std::size_t>(field_number - 1)) = std::move(lines);
    return *this;
}

Description& Description::trailing(std::vector<std::string> lines) {
    trailing_ = std::move(lines);
    return *this;
}

std::vector<std::string> Description::lines() const {
    std::vector<std::string> all;
    for (const std::vector<std::string>& field : fields_) {
        all.insert(all.end(), field.begin(), field.end());
        all.emplace_back();
    }
    all.insert(all.end(), trailing_.begin(), trailing_.end());
    return all;
}

std::string Description::bytes() const {
    return crlf_lines(lines());
}

int Description::title_line(int field_number) const {
    int line = 1;
    for (int field = 1; field < field_number; ++field) {
        line += static_cast<int>(fields_[static_cast<std::size_t>(field - 1)].size()) + 1;
    }
    return line;
}

std::string passing_description(int line_count) {
    Description description;
    std::vector<std::string> block{margined(":ASP DISTRIBUTION/AUTHORIZATION INFO:")};
    // The default has 67 lines: 33 titles, 33 closing lines and one file entry. The block's title
    // replaces the one line of field 30, so a line_count of 70 adds three lines; below 67 nothing
    // is added and the result stays at 67.
    const auto base = static_cast<int>(description.lines().size());
    for (int i = 0; i < line_count - base; ++i) {
        block.push_back(margined("Distributors may copy this program freely."));
    }
    return description.set_raw(30, block).bytes();
}

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

std::string lf_only(const std::string& bytes) {
    std::string lf;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // Drops a CR just before an LF; a lone CR, also one at the very end, is kept.
        if (!(bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n')) {
            lf += bytes[at];
        }
    }
    return lf;
}

}  // namespace pdrchk::testing
