#include "pdrchk/start_up.h"

#include "checks/messages.h"
#include "layout/text.h"
#include "platform/system.h"

namespace pdrchk {
namespace {

constexpr std::uint16_t kVersionScale = 100;  // versions come as major * 100 + minor
constexpr std::uint16_t kMinMajorVersion = 2;

}  // namespace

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
