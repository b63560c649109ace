// pdrlint --lsp: the language server on standard input and output, with each open file's
// folder and configuration file read through the system.
#pragma once

namespace pdrchk {
class System;
}

namespace pdrchk::lint {

// Serves until `exit` or the end of standard input; the exit status.
int run_language_server(System& system);

}  // namespace pdrchk::lint
