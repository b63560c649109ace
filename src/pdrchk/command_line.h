// The command line: nothing, or the option V ("V", "/V", in either case, spaces around it
// allowed). Anything else is refused.
#pragma once

#include <string_view>

namespace pdrchk {

enum class CommandOption { none, verify, invalid };

CommandOption read_command_option(std::string_view command_tail);

}  // namespace pdrchk
