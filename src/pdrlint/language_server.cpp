/*
 * Connects the language server to a System: standard input becomes its byte source, two callbacks
 * carry what it writes, and FolderSurroundings answers its questions about a document's URI. For
 * each question the URI becomes a path, and the path leads to the folder, its configuration, the
 * neighbouring names and the codes to hide. Nothing is kept here between questions, so the
 * configuration is looked up anew each time. The adapters hold references to the System, which
 * must outlive them.
 */
#include "pdrlint/language_server.h"

#include <algorithm>

#include "intake/config.h"
#include "intake/selection.h"
#include "lsp/framing.h"
#include "lsp/server.h"
#include "lsp/uri.h"
#include "pdrlint/command_line.h"
#include "platform/system.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

// Larger than any description pdrlint fixes, so a save is compared whole.
constexpr std::size_t kMostSavedBytes = std::size_t{16} * 1024 * 1024;

class StandardInput : public lsp::ByteSource {
  public:
    explicit StandardInput(System& system) : system_(system) {}
    std::size_t read_some(std::span<char> buffer) override {
        // A failed read gives 0, just like the end of input, so the server sees both as the end.
        return system_.read_stdin_some(buffer).value_or(0);
    }

  private:
    System& system_;
};

// The folder and configuration of a document, as a run of pdrlint on its file reads them.
class FolderSurroundings : public lsp::Surroundings {
  public:
    explicit FolderSurroundings(System& system) : system_(system) {}

    lsp::DocumentPlace place_of(const std::string& uri) override {
        lsp::DocumentPlace place;
        place.shown_name = lsp::name_in_uri(uri);
        const std::optional<std::string> path = lsp::path_of_uri(uri);
        // A URI that gives no path keeps its shown name and defaults for the rest: no
        // configuration, no neighbours, no hidden codes.
        if (!path) {
            return place;
        }
        const std::string_view separators = system_.path_style().separators;
        const std::string folder = directory_of(*path, separators);
        // Counts on directory_of keeping the final separator: "/a/b/README.PDR" less "/a/b/"
        // leaves "README.PDR".
        place.own_name = path->substr(folder.size());
        const Config config = config_of(folder, place.trouble);
        place.neighbours = neighbours_of(folder, config);
        CodeSelection selection{config.select, config.ignore.value_or(std::vector<std::string>())};
        // The last code is included, and the codes must run from 0 without gaps for the cast to be
        // valid.
        for (auto index = 0; index <= static_cast<int>(kLastFindingCode); ++index) {
            const auto code = static_cast<FindingCode>(index);
            if (!selection.shows(code)) {
                place.hidden.push_back(code);
            }
        }
        return place;
    }

    std::optional<std::string> saved_bytes(const std::string& uri) override {
        const std::optional<std::string> path = lsp::path_of_uri(uri);
        if (!path) {
            return std::nullopt;
        }
        const OpenedFile opened = system_.open_file(*path, FileAccess::read);
        if (!opened.file) {
            return std::nullopt;
        }
        const std::optional<std::uint64_t> size = opened.file->size();
        // Checked before the buffer is allocated; a file of exactly 16 MiB is still read.
        if (!size || *size > kMostSavedBytes) {
            return std::nullopt;
        }
        std::string bytes(static_cast<std::size_t>(*size), '\0');
        if (!opened.file->read_at(0, bytes).ok()) {
            return std::nullopt;
        }
        return bytes;
    }

  private:
    std::string home() {
        for (const char* name : {"HOME", "USERPROFILE"}) {
            // A variable that is set but empty counts as unset, so the next name is tried.
            if (std::optional<std::string> value = system_.environment_variable(name);
                value && !value->empty()) {
                return *value;
            }
        }
        return {};
    }

    Config config_of(const std::string& folder, std::string& trouble) {
        const std::optional<std::string> path = find_config(system_, folder, home());
        if (!path) {
            return {};
        }
        ConfigReading reading = read_config(system_, *path);
        // Having no configuration file is no trouble, but one that cannot be read is: the reason
        // goes to `trouble` and the defaults apply.
        if (!reading.config) {
            trouble = reading.error;
            return {};
        }
        return std::move(*reading.config);
    }

    std::optional<std::vector<std::string>> neighbours_of(const std::string& folder,
                                                          const Config& config) {
        return regular_files_in(system_, folder, config.exclude_files);
    }

    System& system_;
};

}  // namespace

int run_language_server(System& system) {
    FolderSurroundings surroundings(system);
    StandardInput input(system);
    // The version is what follows the first space of kVersion: in "pdrlint 1.0B" the space is at
    // 7, so the text from 8 on, "1.0B", is passed.
    lsp::Server server(surroundings,
                       {[&](std::string_view bytes) { system.write_stdout(bytes); },
                        [&](std::string_view line) { system.write_stderr(line); }},
                       std::string(kVersion.substr(kVersion.find(' ') + 1)));
    return server.run(input);
}

}  // namespace pdrchk::lint
