#include "run/program.h"

#include <new>

#include "format/field_table.h"
#include "platform/system.h"
#include "run/command_line.h"
#include "run/console.h"
#include "run/description_file.h"
#include "run/line_store.h"
#include "run/messages.h"
#include "run/outcome.h"
#include "run/run_state.h"
#include "run/start_up.h"
#include "run/walk.h"
#include "stamp/reverify.h"

namespace pdrchk {
namespace {

Ending run(System& system, Console& console) {
    std::string description_path;
    if (std::optional<Ending> end = start_up(system, description_path)) {
        return *end;
    }
    // The option is reported only after the file's layout, but it decides the lock: only a
    // run that may stamp holds the file alone.
    const CommandOption option = read_command_line(system.command_tail());
    const LockKind lock = option == CommandOption::none ? LockKind::exclusive : LockKind::shared;
    HeldDescription held;
    if (std::optional<Ending> end = hold_description(system, description_path, lock, held)) {
        return *end;
    }
    const std::int16_t capacity = max_file_lines();
    LineStore lines;
    if (std::optional<Ending> end = load_lines(*held.file, description_path, capacity, lines)) {
        return *end;
    }
    if (option == CommandOption::invalid) {
        return fatal({std::string(msg::kBadOption)});
    }
    RunState state(lines, console);
    std::string stored_id;
    if (option == CommandOption::verify) {
        const std::optional<FoundStamp> stamp = find_stamp(lines);
        if (!stamp) {
            return fatal({std::string(msg::kVerificationFailed)});
        }
        stored_id = stamp->stored_id;
        state.walk.verify_mode = true;
    }
    if (std::optional<Ending> end = walk_fields(state)) {
        return *end;
    }
    return decide_outcome(
        state, {{system, description_path, *held.file, held.write_access}, stored_id, capacity});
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
