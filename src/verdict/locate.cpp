#include "verdict/locate.h"

#include "layout/text.h"
#include "platform/system.h"

namespace pdrchk {

bool is_description_name(std::string_view name) {
    return name.size() == kDescriptionName.size() && upper_case(name) == kDescriptionName;
}

std::string directory_of(std::string_view path, std::string_view separators) {
    const std::size_t last = path.find_last_of(separators);
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::optional<std::string> locate_description(System& system, const std::string& dir) {
    const std::string exact = dir + std::string(kDescriptionName);
    if (system.is_regular_file(exact)) {
        return exact;
    }
    // Files copied from DOS disks or unpacked from archives often arrive as readme.pdr. The
    // folder is streamed and the search stops at a second match, so a folder of any size
    // costs no memory.
    std::optional<std::string> match;
    bool ambiguous = false;
    // A folder that cannot be listed holds no match that could be opened either.
    system.list_folder(dir, [&](std::string_view name) {
        if (name == kDescriptionName || !is_description_name(name)) {
            return true;
        }
        std::string path = dir + std::string(name);
        if (!system.is_regular_file(path)) {
            return true;
        }
        ambiguous = match.has_value();
        match = std::move(path);
        return !ambiguous;
    });
    if (ambiguous) {
        return std::nullopt;  // too many to choose from
    }
    return match;
}

}  // namespace pdrchk
