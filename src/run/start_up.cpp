#include "run/start_up.h"

#include "checks/messages.h"
#include "layout/text.h"
#include "platform/system.h"

namespace pdrchk {
namespace {

constexpr std::uint16_t kVersionScale = 100;  // versions come as major * 100 + minor
constexpr std::uint16_t kMinMajorVersion = 2;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && upper_case(a) == upper_case(b);
}

}  // namespace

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
        if (name == kDescriptionName || !equal_ignoring_case(name, kDescriptionName)) {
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

std::optional<Ending> start_up(System& system, std::string& description_path) {
    if (system.os_version() / kVersionScale < kMinMajorVersion) {
        return fatal({std::string(msg::kOldSystem)});
    }
    const std::string own_path = system.own_path();
    const std::string upper_own_path = upper_case(own_path);
    if (upper_own_path.find(kProgramName) == std::string::npos) {
        return fatal({std::string(msg::kWrongName)});
    }
    // Where names keep their case, the upper-cased path may name no folder at all: the folder
    // is then taken from the path as the system reported it.
    const PathStyle paths = system.path_style();
    const std::string own_dir =
        directory_of(paths.names_ignore_case ? upper_own_path : own_path, paths.separators);
    for (const std::string& dir : {std::string(), own_dir}) {
        if (std::optional<std::string> found = locate_description(system, dir)) {
            description_path = std::move(*found);
            return std::nullopt;
        }
    }
    return fatal({std::string(msg::kNotFound)});
}

}  // namespace pdrchk
