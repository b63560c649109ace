// pdrchk.exe: checks README.PDR, stamps a file that passes, and re-verifies a stamp (option V).
#include "pdrchk/program.h"
#include "platform/native.h"

int main(int argc, char** argv) {
    const auto system = pdrchk::make_native_system(argc, argv);
    pdrchk::run_program(*system);
    return 0;  // scripts read the console text; the status is always 0
}
