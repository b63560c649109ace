/*
 * Turns findings and per-file verdicts into terminal text, GitHub workflow commands, JSON lines or
 * one SARIF log. make_renderer picks a Renderer, which holds little more than its options and
 * leaves the writing to the append functions; these add to the end of the caller's string and keep
 * no state. Text, GitHub and JSON output is written file by file in append_description, while
 * SARIF writes nothing until append_end receives the kept files. A line or column of zero or less
 * means the position is unknown, and each format leaves it out or writes null.
 */
#include "format/output.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "format/report.h"
#include "format/utf8.h"

namespace pdrchk::lint {
namespace {

using Json = nlohmann::ordered_json;

// --- text ------------------------------------------------------------------------------

constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kRed = "\x1b[1;31m";
constexpr std::string_view kMagenta = "\x1b[1;35m";
constexpr std::string_view kCyan = "\x1b[1;36m";
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kNoteIndent = "    ";

// The reset follows the text directly, so a style never runs on into the next piece. Without color
// the bytes are the plain text alone, and callers need no second path.
void append_styled(std::string& out, std::string_view text, std::string_view style, bool color) {
    if (color) {
        out += style;
    }
    out += text;
    if (color) {
        out += kReset;
    }
}

std::string position_of(const LintFinding& finding) {
    std::string position;
    append_printable_name(position, finding.file);
    if (finding.line > 0) {
        position += ':' + std::to_string(finding.line);
        if (finding.column > 0) {
            position += ':' + std::to_string(finding.column);
        }
    }
    position += ':';
    return position;
}

std::string warnings_text(const FileVerdict& verdict) {
    return counted(static_cast<std::uint64_t>(verdict.warnings), "warning", "warnings");
}

// The order of the tests decides the wording. Ignored errors without counted ones come first, so
// that such a file is never described as a plain pass, stamped or not. Counted errors come next
// and hide the stamp; only a file with neither reaches the wording about stamps.
std::string verdict_text(const FileVerdict& verdict, int ignored_errors) {
    if (verdict.errors == 0 && ignored_errors > 0) {
        return std::string("passes pdrlint's selection") +
               (verdict.warnings > 0 ? " with " + warnings_text(verdict) : std::string()) +
               "; pdrchk.exe would not stamp it: " +
               counted(static_cast<std::uint64_t>(ignored_errors), "ignored error",
                       "ignored errors");
    }
    // With 2 errors, 1 warning and 3 ignored errors the parts are joined in that order, a comma
    // before the warnings and a semicolon before the ignored errors.
    if (verdict.errors > 0) {
        std::string text = counted(static_cast<std::uint64_t>(verdict.errors), "error", "errors");
        if (verdict.warnings > 0) {
            text += ", " + warnings_text(verdict);
        }
        if (ignored_errors > 0) {
            text += "; " + counted(static_cast<std::uint64_t>(ignored_errors), "ignored error",
                                   "ignored errors");
        }
        return text;
    }
    // From here on there are neither counted nor ignored errors. The ID is given only if the stamp
    // verifies; warnings are added in both cases.
    if (verdict.stamped) {
        std::string text = verdict.stamp_verifies
                               ? "stamped, verification ID " + verdict.verification_id + " verifies"
                               : std::string("stamped, but the stamp does not verify");
        if (verdict.warnings > 0) {
            text +=
                "; " + counted(static_cast<std::uint64_t>(verdict.warnings), "warning", "warnings");
        }
        return text;
    }
    // The view points at string literals, so it stays valid in both returns below. A required
    // stamp changes only these words, not the count of errors.
    const std::string_view then =
        verdict.stamp_required ? ", but is not stamped (required)" : "; pdrchk.exe will stamp it";
    if (verdict.warnings > 0) {
        return "passes with " +
               counted(static_cast<std::uint64_t>(verdict.warnings), "warning", "warnings") +
               std::string(then);
    }
    return "passes" + std::string(then);
}

// These words are more than display text: they are also the GitHub command names and the SARIF
// levels, so changing one breaks those two formats.
std::string_view severity_name(Severity severity) {
    return severity == Severity::error ? "error" : "warning";
}

// --- JSON ------------------------------------------------------------------------------

constexpr int kOneLine = -1;
constexpr int kSarifIndent = 2;

// File names and messages may hold bytes that are not valid UTF-8. The replace handler puts a
// replacement character there, where the library's default would throw. An indent of -1 puts the
// whole value on one line, with line breaks inside strings escaped.
std::string dumped(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Readers find the key present with null instead of a 0 that could be taken for a real position.
Json position_or_null(int value) {
    return value > 0 ? Json(value) : Json(nullptr);
}

// --- SARIF -----------------------------------------------------------------------------

constexpr std::string_view kSarifSchema =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";
constexpr std::string_view kSarifVersion = "2.1.0";
constexpr std::string_view kToolName = "pdrlint";
// Tells readers how to count startColumn and endColumn; it must change together with utf16_column,
// which computes them.
constexpr std::string_view kColumnKind = "utf16CodeUnits";

// RFC 3986 unreserved characters, sub-delimiters, "@" and the folder separator.
constexpr bool stays_in_uri(char c) {
    // The ranges are compared directly, so the answer does not depend on the locale and bytes
    // above ASCII fail. ":" and "%" are not in the list either: a name holding "%20" becomes
    // "%2520" and decodes back to the same name.
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    return letter || digit ||
           std::string_view("-._~!$&'()*+,;=@/").find(c) != std::string_view::npos;
}

// The notes go into the message text, each on a line of its own, because the result built here has
// no separate place for them.
std::string sarif_message(const LintFinding& finding) {
    std::string text = finding.message;
    for (const std::string& note : finding.notes) {
        text += "\nnote: " + note;
    }
    return text;
}

// The caller must have checked that the line is above 0. Without a column the region is the whole
// line, and an end column is then ignored. If no line reader was given, the columns are converted
// against an empty line.
Json sarif_region(const LintFinding& finding, const LineBytes& line_bytes) {
    Json region = {{"startLine", finding.line}};
    if (finding.column <= 0) {
        return region;
    }
    const std::string_view line = line_bytes ? line_bytes(finding.line) : std::string_view();
    region["startColumn"] = utf16_column(line, finding.column, ColumnEdge::start);
    if (finding.end_column) {
        region["endColumn"] = utf16_column(line, *finding.end_column, ColumnEdge::exclusive_end);
    }
    return region;
}

// `rules` must be the same list, in the same order, that sarif_driver writes, since ruleIndex is a
// position counted from 0 in that list. A code that is not listed keeps its ruleId and gets no
// index.
Json sarif_result(const LintFinding& finding, const LineBytes& line_bytes,
                  std::span<const RuleInfo> rules) {
    const std::string_view id = code_id(finding.code);
    Json result = {{"ruleId", id}};
    const auto rule = std::find_if(rules.begin(), rules.end(),
                                   [&](const RuleInfo& info) { return info.code == id; });
    if (rule != rules.end()) {
        result["ruleIndex"] = rule - rules.begin();
    }
    result["level"] = severity_name(finding.severity);
    result["message"] = {{"text", sarif_message(finding)}};
    Json location = {{"artifactLocation", {{"uri", uri_reference(finding.file)}}}};
    if (finding.line > 0) {
        location["region"] = sarif_region(finding, line_bytes);
    }
    // The array is spelled out because the library reads a brace list of name and value pairs as
    // an object.
    result["locations"] = Json::array({{{"physicalLocation", location}}});
    return result;
}

// Writes the rules in the order given, which ruleIndex relies on. An empty information address
// leaves its key out, as an empty string would not be a usable URI.
Json sarif_driver(const ToolInfo& tool, std::span<const RuleInfo> rules) {
    Json driver = {{"name", kToolName}, {"version", tool.version}};
    if (!tool.information_uri.empty()) {
        driver["informationUri"] = tool.information_uri;
    }
    Json listed = Json::array();
    for (const RuleInfo& rule : rules) {
        listed.push_back({{"id", rule.code},
                          {"shortDescription", {{"text", rule.short_description}}},
                          {"help", {{"text", rule.help}}}});
    }
    driver["rules"] = std::move(listed);
    return driver;
}

}  // namespace

std::string closing_words(const FileVerdict& verdict, int ignored_errors) {
    return verdict_text(verdict, ignored_errors);
}

// The match is exact and case-sensitive; other text, the empty string included, gives no value, so
// the caller can tell a bad setting from "auto".
std::optional<ColorMode> parse_color_mode(std::string_view text) {
    if (text == "auto") {
        return ColorMode::automatic;
    }
    if (text == "always") {
        return ColorMode::always;
    }
    if (text == "never") {
        return ColorMode::never;
    }
    return std::nullopt;
}

// An explicit mode wins over both the terminal and the environment. Only the automatic mode looks
// at them, and it needs a terminal as well as an unset variable.
bool use_color(ColorMode mode, bool is_terminal, bool no_color_env_set) {
    switch (mode) {
        case ColorMode::always:
            return true;
        case ColorMode::never:
            return false;
        case ColorMode::automatic:
            break;
    }
    return is_terminal && !no_color_env_set;
}

// One line holds the position, severity, message and code in brackets; each note follows on its
// own indented line. Style codes are added outside the text that append_printable_name has
// produced, so they do not pass through it.
void append_text_finding(std::string& out, const LintFinding& finding, bool color) {
    append_styled(out, position_of(finding), kBold, color);
    out += ' ';
    const bool error = finding.severity == Severity::error;
    append_styled(out, std::string(severity_name(finding.severity)) + ':', error ? kRed : kMagenta,
                  color);
    out += ' ';
    append_printable_name(out, finding.message);
    out += " [";
    append_printable_name(out, code_id(finding.code));
    out += "]\n";
    for (const std::string& note : finding.notes) {
        out += kNoteIndent;
        append_styled(out, "note:", kCyan, color);
        out += ' ';
        append_printable_name(out, note);
        out += '\n';
    }
}

void append_text_closing(std::string& out, const FileVerdict& verdict, bool color,
                         int ignored_errors) {
    std::string file;
    append_printable_name(file, verdict.file);
    append_styled(out, file + ':', kBold, color);
    out += ' ';
    out += verdict_text(verdict, ignored_errors);
    out += '\n';
}

namespace {

// A workflow command's message: "%", CR and LF escaped; `property` escapes ":" and "," too.
void append_github_escaped(std::string& out, std::string_view text, bool property) {
    // One pass over the original text, so the "%" of an escape written here is not escaped again.
    // "a:b,50%" becomes "a%3Ab%2C50%25" as a property and "a:b,50%25" as a message.
    for (const char c : text) {
        switch (c) {
            case '%':
                out += "%25";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            case ':':
                out += property ? std::string_view("%3A") : std::string_view(":");
                break;
            case ',':
                out += property ? std::string_view("%2C") : std::string_view(",");
                break;
            default:
                out += c;
        }
    }
}

// Leaves a comma behind the value, so another property must follow; append_github_finding ends
// with the title, which it writes without this helper.
void append_github_property(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += '=';
    append_github_escaped(out, value, true);
    out += ',';
}

}  // namespace

void append_github_finding(std::string& out, const LintFinding& finding) {
    out += "::";
    out += severity_name(finding.severity);
    out += ' ';
    append_github_property(out, "file", printable_name(finding.file));
    if (finding.line > 0) {
        append_github_property(out, "line", std::to_string(finding.line));
        if (finding.column > 0) {
            append_github_property(out, "col", std::to_string(finding.column));
            if (finding.end_column) {
                append_github_property(out, "endColumn", std::to_string(*finding.end_column));
            }
        }
    }
    out += "title=";
    append_github_escaped(out, code_id(finding.code), true);
    out += "::";
    // Names and notes are made printable before the line breaks between them are added, and
    // escaping comes last. Those breaks thus become "%0A", which keeps the command on one line of
    // the log, as it must be.
    std::string message = printable_name(finding.message);
    for (const std::string& note : finding.notes) {
        message += "\nnote: " + printable_name(note);
    }
    append_github_escaped(out, message, false);
    out += '\n';
}

namespace {

// The notes as one text, a line each, for readers that want a single hint; null without any.
Json joined_notes(const std::vector<std::string>& notes) {
    if (notes.empty()) {
        return nullptr;
    }
    std::string text;
    for (const std::string& note : notes) {
        text += (text.empty() ? "" : "\n") + note;
    }
    return text;
}

}  // namespace

// Every key is present in each object, null where nothing is known. File, message and notes go in
// unaltered, without the printable form used for text, since the JSON writer does its own
// escaping.
void append_json_finding(std::string& out, const LintFinding& finding) {
    const Json object = {
        {"file", finding.file},
        {"line", position_or_null(finding.line)},
        {"column", position_or_null(finding.column)},
        {"end_column", finding.end_column ? Json(*finding.end_column) : Json(nullptr)},
        {"severity", severity_name(finding.severity)},
        {"code", code_id(finding.code)},
        {"message", finding.message},
        {"hint", joined_notes(finding.notes)},
        {"notes", finding.notes},
    };
    out += dumped(object, kOneLine);
    out += '\n';
}

// The "summary" key tells this object from the findings in the same stream. The verification ID is
// given for any stamped file, even if the stamp does not verify; "stamp_verifies" carries that
// answer.
void append_json_summary(std::string& out, const FileVerdict& verdict, int ignored_errors) {
    Json object = {
        {"summary", true},
        {"file", verdict.file},
        {"errors", verdict.errors},
        {"warnings", verdict.warnings},
        {"passes", verdict.errors == 0},
        {"stamped", verdict.stamped},
        {"verification_id", verdict.stamped ? Json(verdict.verification_id) : Json(nullptr)},
        {"stamp_verifies", verdict.stamp_verifies},
    };
    // Ignored errors still count against passing: 0 errors and 2 ignored give "errors" 0, "passes"
    // false and "ignored_errors" 2. The assignment replaces the value set above and keeps the
    // key's place.
    if (ignored_errors > 0) {
        object["passes"] = false;
        object["ignored_errors"] = ignored_errors;
    }
    out += dumped(object, kOneLine);
    out += '\n';
}

int utf16_column(std::string_view line, int byte_column, ColumnEdge edge) {
    // An unknown column goes back unchanged. This also keeps the subtraction below from turning
    // negative and wrapping to a huge size.
    if (byte_column <= 0) {
        return byte_column;
    }
    // Bytes before the column; a column inside a character is that character's own as a
    // start, the one after it as an exclusive end.
    const auto before = static_cast<std::size_t>(byte_column - 1);
    // In a UTF-8 line that begins with a two-byte letter, byte column 3 has one UTF-16 unit before
    // it and becomes column 2. Byte column 2, inside the letter, becomes 1 as a start and 2 as an
    // exclusive end.
    return units_before(line, before, TextUnits::utf16, edge == ColumnEdge::exclusive_end) + 1;
}

// Works byte by byte, so a character of several bytes becomes as many escapes; "a b" becomes
// "a%20b".
std::string uri_reference(std::string_view file) {
    std::string uri;
    for (const char c : file) {
        if (stays_in_uri(c)) {
            uri += c;
        } else {
            uri += '%';
            // char may be signed; the cast gives the byte's value from 0 to 255.
            append_hex_byte(uri, static_cast<std::uint8_t>(c));
        }
    }
    return uri;
}

void append_sarif(std::string& out, const ToolInfo& tool, std::span<const RuleInfo> rules,
                  std::span<const SarifFile> files, const SarifRunFacts* facts) {
    // Starts as an array, not as a default value, so a run without findings writes an empty list
    // instead of null.
    Json results = Json::array();
    for (const SarifFile& file : files) {
        for (const LintFinding& finding : file.findings) {
            results.push_back(sarif_result(finding, file.line_bytes, rules));
        }
    }
    Json run = {{"tool", {{"driver", sarif_driver(tool, rules)}}},
                {"columnKind", kColumnKind},
                {"results", std::move(results)}};
    // Without facts the run has neither invocations nor a summary. With them, success follows from
    // the exit code alone: 0 is successful, anything else is not. Each notification is an error
    // that points at a whole file, with no region.
    if (facts != nullptr) {
        Json notifications = Json::array();
        for (const SarifNotification& notification : facts->notifications) {
            notifications.push_back(
                {{"level", "error"},
                 {"message", {{"text", notification.message}}},
                 {"locations",
                  Json::array(
                      {{{"physicalLocation",
                         {{"artifactLocation", {{"uri", uri_reference(notification.file)}}}}}}})}});
        }
        run["invocations"] = Json::array({{{"executionSuccessful", facts->exit_code == 0},
                                           {"exitCode", facts->exit_code},
                                           {"toolExecutionNotifications", notifications}}});
        run["properties"] = {{"summary", facts->summary}};
    }
    // The keys keep this order in the output because Json is the ordered kind. All files share the
    // single run.
    const Json log = {{"$schema", kSarifSchema},
                      {"version", kSarifVersion},
                      {"runs", Json::array({std::move(run)})}};
    out += dumped(log, kSarifIndent);
    out += '\n';
}

namespace {

// Text, or GitHub's workflow commands with the closing lines as plain lines of the log.
class TextRenderer final : public Renderer {
  public:
    // The look is copied, so the renderer does not depend on the caller's object.
    TextRenderer(const TextLook& look, bool github) : look_(look), github_(github) {}
    bool keeps_to_the_end() const override { return false; }
    bool notes_with_findings() const override { return true; }
    void append_description(std::string& out, std::span<const LintFinding> findings,
                            const FileVerdict& verdict, int ignored_errors) const override {
        for (const LintFinding& finding : findings) {
            if (github_) {
                append_github_finding(out, finding);
            } else {
                append_text_finding(out, finding, look_.color);
            }
        }
        if (look_.closing_lines) {
            append_text_closing(out, verdict, look_.color, ignored_errors);
        }
    }
    // The findings went out with each file, so only the closing summary of the run is left, under
    // the same switch as the closing lines.
    void append_end(std::string& out, std::span<const SarifFile> /*kept*/,
                    std::string_view summary) const override {
        if (!summary.empty() && look_.closing_lines) {
            out += summary;
            out += '\n';
        }
    }

  private:
    TextLook look_;
    bool github_;
};

// Writes one object per line as each file is described. Nothing is added at the end: the plain
// words of the run's summary would not be valid JSON in this stream.
class JsonRenderer final : public Renderer {
  public:
    explicit JsonRenderer(bool summaries) : summaries_(summaries) {}
    bool keeps_to_the_end() const override { return false; }
    bool notes_with_findings() const override { return false; }
    void append_description(std::string& out, std::span<const LintFinding> findings,
                            const FileVerdict& verdict, int ignored_errors) const override {
        for (const LintFinding& finding : findings) {
            append_json_finding(out, finding);
        }
        if (summaries_) {
            append_json_summary(out, verdict, ignored_errors);
        }
    }
    void append_end(std::string& /*out*/, std::span<const SarifFile> /*kept*/,
                    std::string_view /*summary*/) const override {}

  private:
    bool summaries_;
};

// A SARIF log is a single JSON document, so it cannot be written piece by piece. The caller has to
// keep the findings of each file and hand them all to append_end; what it passes to
// append_description is ignored.
class SarifRenderer final : public Renderer {
  public:
    SarifRenderer(const ToolInfo& tool, std::span<const RuleInfo> rules)
        : tool_(tool), rules_(rules) {}
    bool keeps_to_the_end() const override { return true; }
    bool notes_with_findings() const override { return false; }
    void append_description(std::string& /*out*/, std::span<const LintFinding> /*findings*/,
                            const FileVerdict& /*verdict*/, int /*ignored_errors*/) const override {
    }
    void append_end(std::string& out, std::span<const SarifFile> kept,
                    std::string_view /*summary*/) const override {
        append_sarif(out, tool_, rules_, kept);
    }

  private:
    ToolInfo tool_;
    // Only a view: the rule table must outlive the renderer, which reads it in append_end.
    std::span<const RuleInfo> rules_;
};

}  // namespace

// The tool and the rules matter only to SARIF. The closing-lines switch also decides whether JSON
// gets its summary objects.
std::unique_ptr<Renderer> make_renderer(Format format, const TextLook& look, const ToolInfo& tool,
                                        std::span<const RuleInfo> rules) {
    switch (format) {
        case Format::json:
            return std::make_unique<JsonRenderer>(look.closing_lines);
        case Format::sarif:
            return std::make_unique<SarifRenderer>(tool, rules);
        case Format::github:
            // Color is forced off whatever the caller's look says, so the closing lines carry no
            // escape codes into the log.
            return std::make_unique<TextRenderer>(TextLook{false, look.closing_lines}, true);
        case Format::text:
            break;
    }
    return std::make_unique<TextRenderer>(look, false);
}

}  // namespace pdrchk::lint
