#include "run/program.h"

#include "format/field_table.h"
#include "platform/system.h"
#include "run/command_line.h"
#include "run/console.h"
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
    const std::int16_t capacity = max_file_lines();
    LineStore lines;
    if (std::optional<Ending> end = load_lines(system, description_path, capacity, lines)) {
        return *end;
    }
    const CommandOption option = read_command_line(system.command_tail());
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
    return decide_outcome(state, {system, description_path, stored_id, capacity});
}

}  // namespace

void run_program(System& system) {
    Console console(system);
    console.finish(run(system, console));
}

}  // namespace pdrchk
