// pdrlint: every finding of a README.PDR at once, where it is, why, and how to fix it.
#include "pdrlint/program.h"
#include "platform/native.h"

int main(int argc, char** argv) {
    const auto system = pdrchk::make_native_system(argc, argv);
    return pdrchk::lint::run_pdrlint(*system);
}
