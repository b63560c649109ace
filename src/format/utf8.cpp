/*
 * Shows names in printable form; the returning function wraps the appending one, so both escape
 * alike.
 */
#include "format/utf8.h"

namespace pdrchk::lint {

void append_printable_name(std::string& out, std::string_view name) {
    append_printable(out, name, StrayBytes::escaped);
}

std::string printable_name(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    append_printable_name(shown, name);
    return shown;
}

}  // namespace pdrchk::lint
