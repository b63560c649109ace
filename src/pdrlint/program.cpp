/*
 * Turns the settings of one run into a single action and its exit status. The command line is read
 * first and may end the run by itself; otherwise the first mode that is set takes over, and a run
 * with none of them checks descriptions through run_intake. The two small modes, explaining one
 * code and listing them all, are carried out here from the message tables.
 */
#include "pdrlint/program.h"

#include <new>
#include <optional>
#include <string>

#include "checks/message_table.h"
#include "format/utf8.h"
#include "intake/intake_run.h"
#include "intake/report_merge.h"
#include "intake/unstamp.h"
#include "layout/text.h"
#include "lint/lint_description.h"
#include "pdrlint/command_line.h"
#include "pdrlint/language_server.h"
#include "platform/system.h"

namespace pdrchk::lint {
namespace {

int explain(System& system, const std::string& id) {
    // Upper-cased first, so "pdr101" finds PDR101.
    const std::optional<FindingCode> code = code_of_id(upper_case(id));
    if (!code) {
        system.write_stderr("pdrlint: no such code: " + printable_name(id) + "\n");
        return kExitTrouble;
    }
    const std::string text = explanation_text(*code);
    return written(system, system.write_stdout(text));
}

// "PDR101\terror\tline is longer than 75 characters", one line per code in order.
int list_codes(System& system) {
    // Gathered whole and written once, so one status covers the entire list.
    std::string text;
    for (auto index = 0; index <= static_cast<int>(kLastFindingCode); ++index) {
        const auto code = static_cast<FindingCode>(index);
        text += std::string(code_id(code)) + '\t' +
                (help_of(code).severity == pdrchk::Severity::error ? "error" : "warning") + '\t' +
                general_message(code) + '\n';
    }
    return written(system, system.write_stdout(text));
}

}  // namespace

int run_pdrlint(System& system) {
    try {
        const CommandLine command_line = read_command_line(system);
        if (!command_line.settings) {
            return command_line.exit_status;
        }
        const Settings& settings = *command_line.settings;
        // The order of these tests is the precedence: with both `lsp` and `merge` set, the server
        // runs and the merge does not.
        if (settings.lsp) {
            return run_language_server(system);
        }
        if (!settings.explain.empty()) {
            return explain(system, settings.explain);
        }
        if (settings.list_codes) {
            return list_codes(system);
        }
        if (settings.unstamp) {
            return run_unstamp(system, settings);
        }
        if (settings.merge) {
            return run_merge(system, settings);
        }
        return run_intake(system, settings, kVersion);
    } catch (const std::bad_alloc&) {
        // A fixed text, so reporting the lack of memory does not first have to build a string.
        system.write_stderr("pdrlint: out of memory\n");
        return kExitTrouble;
    }
}

}  // namespace pdrchk::lint
