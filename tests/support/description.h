// Builds README.PDR texts for tests: a valid description whose fields can be replaced one by
// one, joined with CR LF, each field closed by its empty line.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pdrchk::testing {

// "     " + text.
std::string margined(std::string_view text);

class Description {
  public:
    // Every field on one line with a value that passes; AUTHOR COMPANY NAME empty.
    Description();

    // Replaces the lines of field `field_number` (1 to 33); each text gets the margin, except
    // an empty text, which stays an empty line.
    Description& set(int field_number, std::initializer_list<std::string_view> texts);
    // The same with the lines exactly as given.
    Description& set_raw(int field_number, std::vector<std::string> lines);
    // Lines after the empty line that closes the last field.
    Description& trailing(std::vector<std::string> lines);

    std::vector<std::string> lines() const;
    // The lines joined with CR LF, the last one too.
    std::string bytes() const;
    // The number of the first line of field `field_number`.
    int title_line(int field_number) const;

  private:
    std::array<std::vector<std::string>, 33> fields_;
    std::vector<std::string> trailing_;
};

// A description of exactly `line_count` lines (at least 67) that passes: the extra lines stand
// unmeasured below the empty ASP DISTRIBUTION title.
std::string passing_description(int line_count);

// The lines joined with CR LF, each one ended.
std::string crlf_lines(const std::vector<std::string>& lines);

// `bytes` with every CR LF made a lone LF, as a Linux editor saves it.
std::string lf_only(const std::string& bytes);

}  // namespace pdrchk::testing
