// The test build of the reader (pdrlint-reader-test, never installed) does on command what no
// real archive can be relied on to do: an archive that starts "PDRLINT-READER-TEST " and a
// word makes it crash, abort, loop, allocate without end, try to open a file in its sandbox,
// or send a frame the protocol does not allow. The installed reader has none of this.
#pragma once

#include "platform/system.h"
#include "reader/archive_walk.h"

namespace pdrchk::lint {

#if PDRLINT_READER_TEST_MODES
// True when the archive was such a command and was dealt with (or the command never returns).
bool run_test_mode(HeldFile& file, WalkSink& sink);
#else
inline bool run_test_mode(HeldFile& /*file*/, WalkSink& /*sink*/) {
    return false;
}
#endif

}  // namespace pdrchk::lint
