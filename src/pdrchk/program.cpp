#include "pdrchk/program.h"

#include <new>

#include "checks/field_table.h"
#include "checks/message_table.h"
#include "checks/messages.h"
#include "layout/line_store.h"
#include "layout/text.h"
#include "pdrchk/command_line.h"
#include "pdrchk/console.h"
#include "pdrchk/description_file.h"
#include "pdrchk/outcome.h"
#include "pdrchk/start_up.h"
#include "platform/system.h"
#include "verdict/judgement.h"

namespace pdrchk {
namespace {

Ending run(System& system, Console& console) {
    std::string description_path;
    if (std::optional<Ending> end = start_up(system, description_path)) {
        return *end;
    }
    // The option is reported only after the file's layout, but it decides the lock: only a
    // run that may stamp holds the file alone.
    const CommandOption option = read_command_option(system.command_tail());
    const LockKind lock = option == CommandOption::none ? LockKind::exclusive : LockKind::shared;
    HeldDescription held;
    if (std::optional<Ending> end = hold_description(system, description_path, lock, held)) {
        return *end;
    }
    const std::int16_t capacity = max_file_lines();
    LineStore lines;
    if (const std::optional<LineFault> fault = load_lines(*held.file, capacity, lines)) {
        return line_fault_ending(*fault, printable(description_path));
    }
    if (option == CommandOption::invalid) {
        return fatal({std::string(msg::kBadOption)});
    }
    const bool verify = option == CommandOption::verify;
    const Judgement judgement = judge_lines(lines, verify, capacity);
    // The walk's notices are shown as it met them, before its end is told.
    for (const Finding& notice : judgement.walk.notices) {
        for (const std::string& line : console_lines(notice, {})) {
            console.write_line(line);
        }
    }
    return decide_outcome(lines, judgement, console,
                          {{system, description_path, *held.file, held.write_access}, verify});
}

}  // namespace

void run_program(System& system) {
    Console console(system);
    try {
        console.finish(run(system, console));
    } catch (const std::bad_alloc&) {
        // Whatever the size of the folder or the file, the run ends with a message and the
        // banner; the file is never left half-written, since every write path undoes itself.
        console.finish(fatal({std::string(msg::kOutOfMemory)}));
    }
}

}  // namespace pdrchk
