#include "lint/program.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "checks/message_table.h"
#include "layout/text.h"
#include "lint/description_text.h"
#include "lint/fixes.h"
#include "lint/lint_description.h"
#include "lint/output.h"
#include "lint/unified_diff.h"
#include "platform/system.h"
#include "run/start_up.h"
#include "stamp/stamp_writer.h"

namespace pdrchk::lint {
namespace {

constexpr std::string_view kVersion = "pdrlint 1.0B";
constexpr std::string_view kInformationUri = "";
// A file larger than this is not rewritten by --fix: no description comes near it.
constexpr std::uint64_t kMaxFixedFileBytes = 1024 * 1024;

enum class Format { text, json, sarif };

struct Options {
    std::vector<std::string> files;
    std::string format = "text";
    std::string color = "auto";
    std::string explain;
    bool fix = false;
    bool diff = false;
};

// A description to check, as the command line named it.
struct Target {
    std::string path;    // to open
    std::string shown;   // in findings
    std::string folder;  // its folder, with a trailing separator, or empty for the current one
};

class Linter {
  public:
    explicit Linter(System& system) : system_(system) {}

    int run() {
        std::optional<int> usage = parse();
        if (usage) {
            return *usage;
        }
        if (!options_.explain.empty()) {
            return explain(options_.explain);
        }
        std::vector<std::string> names = options_.files;
        if (names.empty()) {
            names.emplace_back();  // the current folder
        }
        int status = kExitClean;
        for (const std::string& name : names) {
            status = std::max(status, check(name));
        }
        if (format_ == Format::sarif) {
            write_sarif();
        }
        flush();
        return status;
    }

  private:
    std::optional<int> parse() {
        CLI::App app{
            "Checks README.PDR program description files and shows every finding at "
            "once, where it is, why, and how to fix it.",
            "pdrlint"};
        app.add_option("FILE", options_.files,
                       "description files, or folders holding a README.PDR (default: the "
                       "README.PDR of the current folder)");
        app.add_option("--format", options_.format, "output: text, json or sarif")
            ->check(CLI::IsMember({"text", "json", "sarif"}));
        app.add_option("--color", options_.color, "colours in text output: auto, always, never")
            ->check(CLI::IsMember({"auto", "always", "never"}));
        app.add_option("--explain", options_.explain, "explain a code (such as PDR101) and stop");
        app.add_flag("--fix", options_.fix,
                     "rewrite the file with the safe fixes (line ends, byte order mark, blanks, "
                     "punctuation), then report what remains");
        app.add_flag("--diff", options_.diff, "print the fixes as a unified diff; write nothing");
        app.set_version_flag("--version", std::string(kVersion));
        std::vector<std::string> arguments = system_.arguments();
        std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first
        try {
            app.parse(arguments);
        } catch (const CLI::CallForHelp&) {
            system_.write_stdout(app.help());
            return kExitClean;
        } catch (const CLI::CallForVersion&) {
            system_.write_stdout(std::string(kVersion) + "\n");
            return kExitClean;
        } catch (const CLI::ParseError& error) {
            system_.write_stderr("pdrlint: " + printable(error.what()) + "\n" +
                                 "Run pdrlint --help for the options.\n");
            return kExitTrouble;
        }
        format_ = options_.format == "json"    ? Format::json
                  : options_.format == "sarif" ? Format::sarif
                                               : Format::text;
        const std::optional<ColorMode> mode = parse_color_mode(options_.color);
        const std::optional<std::string> no_color = system_.environment_variable("NO_COLOR");
        color_ = format_ == Format::text &&
                 use_color(mode.value_or(ColorMode::automatic), system_.stdout_is_terminal(),
                           no_color.has_value() && !no_color->empty());
        return std::nullopt;
    }

    int explain(const std::string& id) {
        const std::optional<FindingCode> code = code_of_id(upper_case(id));
        if (!code) {
            system_.write_stderr("pdrlint: no such code: " + printable(id) + "\n");
            return kExitTrouble;
        }
        const FindingHelp& help = help_of(*code);
        std::string text = std::string(code_id(*code)) + ": " + general_message(*code) + " (" +
                           (help.severity == pdrchk::Severity::error ? "error" : "warning") +
                           ")\n\n" + std::string(help.explanation) +
                           "\n\nFix: " + std::string(help.fix) + "\n";
        system_.write_stdout(text);
        return kExitClean;
    }

    void complain(const std::string& shown, std::string_view why) {
        system_.write_stderr("pdrlint: " + printable(shown) + ": " + std::string(why) + "\n");
    }

    // Which description a name on the command line means.
    std::optional<Target> resolve(const std::string& name) {
        const PathStyle paths = system_.path_style();
        std::string folder = name;
        if (!name.empty() && system_.is_regular_file(name)) {
            return Target{name, name, directory_of(name, paths.separators)};
        }
        if (!folder.empty() && paths.separators.find(folder.back()) == std::string::npos) {
            folder += paths.separators.front();
        }
        if (std::optional<std::string> found = locate_description(system_, folder)) {
            return Target{*found, *found, folder};
        }
        switch (name.empty() ? PathKind::folder : system_.path_kind(name)) {
            case PathKind::folder:
                complain(name.empty() ? "." : name, "no README.PDR in this folder");
                break;
            case PathKind::missing:
                complain(name, "no such file or folder");
                break;
            default:
                complain(name, "not a regular file (a pipe or a device is never read)");
                break;
        }
        return std::nullopt;
    }

    std::optional<std::vector<std::string>> neighbours(const std::string& folder) {
        std::vector<std::string> names;
        system_.visit_names(folder, [&](std::string_view name) {
            names.emplace_back(name);
            return true;
        });
        return names;
    }

    int check(const std::string& name) {
        const std::optional<Target> target = resolve(name);
        if (!target) {
            return kExitTrouble;
        }
        OpenedFile opened = system_.open_file(target->path);
        if (!opened.file) {
            complain(target->shown, opened.write_access.reason());
            return kExitTrouble;
        }
        const bool writing = options_.fix && !options_.diff;
        const LockKind lock =
            writing && opened.write_access.ok() ? LockKind::exclusive : LockKind::shared;
        if (!opened.file->lock(lock, std::chrono::seconds(10))) {
            complain(target->shown, "another program kept it busy for 10 seconds");
            return kExitTrouble;
        }
        const DescriptionText text = read_description(*opened.file);
        if (text.unreadable) {
            complain(target->shown, "cannot be read");
            return kExitTrouble;
        }
        const LintOptions options{target->shown, neighbours(target->folder)};
        LintResult result = lint_description(text, options);
        if (options_.fix || options_.diff) {
            result = fix(*target, opened, result, options);
        }
        if (!options_.diff) {
            report(result, text);
        }
        return result.verdict.errors > 0 ? kExitErrors : kExitClean;
    }

    // Applies the safe fixes; gives what remains to report.
    LintResult fix(const Target& target, OpenedFile& opened, LintResult before,
                   const LintOptions& options) {
        if (before.stamped) {
            note(target.shown + ": carries a stamp, so it is not changed");
            return before;
        }
        const std::optional<std::uint64_t> size = opened.file->size();
        if (!size || *size > kMaxFixedFileBytes) {
            note(target.shown + ": too large to fix");
            return before;
        }
        std::string original(static_cast<std::size_t>(*size), '\0');
        if (!opened.file->read_at(0, original).ok()) {
            note(target.shown + ": cannot be read again to fix it");
            return before;
        }
        FixRequest request;
        request.lines_to_empty = before.lines_to_empty;
        const FixResult fixed = fix_description(original, request);
        if (!fixed.changed()) {
            return before;
        }
        LintResult after = lint_description(read_description(fixed.bytes), options);
        if (after.verdict.errors > before.verdict.errors) {
            note(target.shown + ": the fixes would leave more errors than before; not written");
            return before;
        }
        if (options_.diff) {
            out_ += unified_diff(target.shown, original, fixed.bytes);
            return before;
        }
        const StampWrite write = rewrite_file(
            {system_, target.path, *opened.file, opened.write_access}, original, fixed.bytes);
        if (write.state != StampState::written) {
            note(target.shown + ": could not write the fixes (" + write.reason + ")" +
                 (write.state == StampState::unchanged ? ", the file is unchanged" : ""));
            return before;
        }
        for (const FixCount& count : fixed.applied) {
            note(target.shown + ": fixed: " + fix_report_line(count));
        }
        return after;
    }

    void note(const std::string& text) {
        if (format_ == Format::text) {
            out_ += printable(text) + "\n";
        } else {
            system_.write_stderr("pdrlint: " + printable(text) + "\n");
        }
    }

    void report(const LintResult& result, const DescriptionText& text) {
        switch (format_) {
            case Format::text:
                for (const LintFinding& finding : result.findings) {
                    append_text_finding(out_, finding, color_);
                }
                append_text_closing(out_, result.verdict, color_);
                break;
            case Format::json:
                for (const LintFinding& finding : result.findings) {
                    append_json_finding(out_, finding);
                }
                append_json_summary(out_, result.verdict);
                break;
            case Format::sarif:
                sarif_files_.push_back({result.findings, lines_of(text)});
                break;
        }
        flush();
    }

    void write_sarif() {
        // The rules' texts, kept alive while the log is written.
        std::vector<std::string> messages;
        std::vector<std::string> helps;
        for (auto code = static_cast<int>(FindingCode::line_too_long);
             code <= static_cast<int>(kLastFindingCode); ++code) {
            const auto finding_code = static_cast<FindingCode>(code);
            const FindingHelp& help = help_of(finding_code);
            messages.push_back(general_message(finding_code));
            helps.push_back(std::string(help.explanation) + " Fix: " + std::string(help.fix));
        }
        std::vector<RuleInfo> rules;
        for (std::size_t index = 0; index < messages.size(); ++index) {
            rules.push_back(
                {code_id(static_cast<FindingCode>(index)), messages[index], helps[index]});
        }
        std::vector<SarifFile> files;
        for (const SarifEntry& entry : sarif_files_) {
            const LineStore* lines = &entry.lines;
            files.push_back({entry.findings, [lines](int line) { return lines->line_at(line); }});
        }
        append_sarif(out_, {kVersion, kInformationUri}, rules, files);
    }

    void flush() {
        if (!out_.empty()) {
            system_.write_stdout(out_);
            out_.clear();
        }
    }

    struct SarifEntry {
        std::vector<LintFinding> findings;
        LineStore lines;
    };

    System& system_;
    Options options_;
    Format format_ = Format::text;
    bool color_ = false;
    std::string out_;
    std::vector<SarifEntry> sarif_files_;
};

}  // namespace

int run_pdrlint(System& system) {
    try {
        return Linter(system).run();
    } catch (const std::bad_alloc&) {
        system.write_stderr("pdrlint: out of memory\n");
        return kExitTrouble;
    }
}

}  // namespace pdrchk::lint
