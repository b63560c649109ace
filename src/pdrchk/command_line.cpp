/*
 * Reduces the command tail to one option by upper-casing and trimming it, then comparing what is
 * left as a whole, so "/v " gives verify but "V X" gives invalid.
 */
#include "pdrchk/command_line.h"

#include <string>

#include "layout/text.h"

namespace pdrchk {

CommandOption read_command_option(std::string_view command_tail) {
    const std::size_t start = command_tail.find_first_not_of(" \t");
    // An empty or all-blank tail means no option was given, which is not an error.
    if (start == std::string_view::npos) {
        return CommandOption::none;
    }
    const std::string command = upper_case(command_tail.substr(start));
    const std::string_view option = trim(command);
    if (option == "V" || option == "/V") {
        return CommandOption::verify;
    }
    return CommandOption::invalid;
}

}  // namespace pdrchk
