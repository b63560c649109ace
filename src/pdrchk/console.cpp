/*
 * Collects output lines in one buffer and passes them to the system in a single write at a flush,
 * at the bell or on destruction.
 */
#include "pdrchk/console.h"

#include "checks/messages.h"
#include "platform/system.h"

namespace pdrchk {

void Console::write_line(std::string_view text) {
    pending_ += text;
    pending_ += kLineEnd;
}

void Console::flush() {
    // After finish the buffer is empty, so the destructor's flush writes nothing more.
    if (!pending_.empty()) {
        system_.write_stdout(pending_);
        pending_.clear();
    }
}

void Console::ring_bell() {
    flush();  // the beep comes with the lines it belongs to
    system_.ring_bell();
}

void Console::finish(const Ending& ending) {
    for (const std::string& line : ending.lines) {
        write_line(line);
    }
    if (ending.failed) {
        ring_bell();
    }
    write_line(msg::kBanner);
    flush();
}

}  // namespace pdrchk
