/*
 * Turns file: URIs into local paths and cuts a document's name out of a URI. Both public functions
 * drop the query and fragment and split at slashes before they decode, so an escaped %3F, %23 or
 * %2F is never taken for a delimiter.
 */
#include "lsp/uri.h"

namespace pdrchk::lsp {
namespace {

constexpr std::string_view kFileScheme = "file://";
constexpr int kHexBase = 16;

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Percent escapes decoded; an escape that is not one stays as it is.
std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Two characters must follow the percent sign, so a trailing "%4" is copied unchanged.
        if (text[at] == '%' && at + 2 < text.size()) {
            const int high = hex_value(text[at + 1]);
            const int low = hex_value(text[at + 2]);
            if (high >= 0 && low >= 0) {
                const int value = high * kHexBase + low;
                // A NUL would end the path early in C file calls, so one %00 refuses the whole
                // text.
                if (value == 0) {
                    return std::nullopt;
                }
                out += static_cast<char>(value);
                at += 2;
                continue;
            }
        }
        out += text[at];
    }
    return out;
}

// Matches a decoded path such as /C:/X, whose leading slash has to go before it names a drive.
bool is_drive(std::string_view path) {
    return path.size() >= 3 && path[0] == '/' && path[2] == ':' &&
           ((path[1] >= 'A' && path[1] <= 'Z') || (path[1] >= 'a' && path[1] <= 'z'));
}

}  // namespace

std::optional<std::string> path_of_uri(std::string_view uri) {
    if (!uri.starts_with(kFileScheme)) {
        return std::nullopt;
    }
    std::string_view rest = uri.substr(kFileScheme.size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
    std::optional<std::string> local = decoded(path);
    if (!local || local->empty()) {
        return std::nullopt;
    }
    if (!host.empty() && host != "localhost") {
        return "//" + std::string(host) + *local;
    }
    return is_drive(*local) ? local->substr(1) : *local;
}

std::string name_in_uri(std::string_view uri) {
    std::string_view path = uri.substr(0, uri.find_first_of("?#"));
    path = path.substr(
        path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1);
    // An escaped NUL makes decoded give nothing; the name is then returned with its escapes, so
    // the document still gets one.
    return decoded(path).value_or(std::string(path));
}

}  // namespace pdrchk::lsp
