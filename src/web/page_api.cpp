/*
 * Runs the linter, the checker and the fixer on a description held in memory and gathers what each
 * yields into one plain struct per request. Linting and fixing both begin with lint_of, while a
 * check runs the whole program against a PageSystem and reads the results back from it. Nothing is
 * kept here between calls, so the page must pass the full bytes each time.
 */
#include "web/page_api.h"

#include "checks/field_table.h"
#include "checks/message_table.h"
#include "checks/messages.h"
#include "format/output.h"
#include "format/unified_diff.h"
#include "layout/line_store.h"
#include "layout/text.h"
#include "lint/fixes.h"
#include "lint/lint_description.h"
#include "pdrchk/program.h"
#include "web/page_system.h"

namespace pdrchk::web {
namespace {

// Shared by lint_of and fix_bytes, so a fix is chosen under the same options that gave the
// findings.
lint::LintOptions page_options() {
    return {std::string(kShownName), std::nullopt, std::string(kShownName)};
}

lint::LintResult lint_of(std::string_view bytes) {
    return lint::lint_description(load_lines_leniently(bytes, max_file_lines()), page_options());
}

std::string without_line_end(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// The identifier from the console line "Verification ID is : PDRV0D7D".
std::string verification_id_in(std::string_view output) {
    const std::size_t at = output.find(msg::kVerificationIdIs);
    if (at == std::string_view::npos) {
        return {};
    }
    // The identifier runs up to the next carriage return. Without one, find gives npos, and npos
    // less from is still larger than what remains, so substr takes the rest of the output.
    const std::size_t from = at + msg::kVerificationIdIs.size();
    return std::string(output.substr(from, output.find('\r', from) - from));
}

}  // namespace

PageLint lint_bytes(std::string_view bytes) {
    const lint::LintResult result = lint_of(bytes);
    PageLint page;
    const auto renderer = lint::make_renderer(lint::Format::json, {}, {}, {});
    renderer->append_description(page.findings_json, result.findings, result.verdict, 0);
    std::string closing;
    lint::append_text_closing(closing, result.verdict, false);
    page.closing_line = without_line_end(std::move(closing));
    page.errors = result.verdict.errors;
    page.warnings = result.verdict.warnings;
    page.stamped = result.stamped;
    return page;
}

ConsoleRun run_checker(std::string_view bytes, std::string_view command_tail) {
    PageSystem system{std::string(bytes), std::string(command_tail)};
    run_program(system);
    ConsoleRun run{system.standard_output(), system.description(), {}, false};
    // The identifier is looked for only once the output holds the verified message; otherwise it
    // stays empty.
    if (run.output.find(msg::kVerified) != std::string::npos) {
        run.verification_id = verification_id_in(run.output);
    }
    // Found by comparing bytes: a run that leaves the description as it was gives false, even when
    // it passes.
    run.stamped_now = run.file != bytes;
    return run;
}

PageFix fix_bytes(std::string_view bytes) {
    // Starting from the input bytes lets both early returns below hand back the description
    // unchanged, with an empty diff.
    PageFix page{std::string(bytes), {}, {}};
    const std::string name(kShownName);
    const lint::LintResult before = lint_of(bytes);
    if (before.stamped) {
        page.notes.push_back(lint::stamped_not_fixed_note(name));
        return page;
    }
    // A refusal does not end the call: its note comes first, and fixes that did change the bytes
    // are still applied and noted after it.
    std::optional<lint::ChosenFix> chosen = lint::choose_fix(bytes, before, page_options());
    if (chosen && chosen->refusal) {
        page.notes.push_back(name + ": " + *chosen->refusal);
    }
    if (!chosen || !chosen->settled.fix.changed()) {
        return page;
    }
    for (const lint::FixCount& count : chosen->settled.fix.applied) {
        page.notes.push_back(lint::fixed_note(name, count));
    }
    // The move must come before the diff, which compares the input with the new page.bytes.
    page.bytes = std::move(chosen->settled.fix.bytes);
    page.diff = lint::unified_diff(name, bytes, page.bytes);
    return page;
}

std::string explain_code(std::string_view code) {
    // Upper-casing first lets a code typed in lower case be found; an unknown one gives an empty
    // string.
    const std::optional<FindingCode> found = code_of_id(upper_case(code));
    return found ? lint::explanation_text(*found) : std::string();
}

}  // namespace pdrchk::web
