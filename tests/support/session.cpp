/*
 * Builds the expected screens and runs the program on the fake system each session owns.
 */
#include "support/session.h"

#include "pdrchk/program.h"

namespace pdrchk::testing {

std::string screen(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text + kBannerLine;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Session::Session(std::string bytes) {
    system.files["README.PDR"] = std::move(bytes);
}

std::string Session::run(const std::string& tail) {
    // Cleared so that the returned text is this run's own; system.files is not reset, so edits
    // made through file() reach the run.
    system.out.clear();
    system.transcript.clear();
    system.out_at_first_write.reset();
    system.tail = tail;
    run_program(system);
    return system.out;
}

std::vector<std::string> verified(const std::string& id) {
    return {"PDRCHK successfuly verified README.PDR", "Verification ID is : " + id};
}

}  // namespace pdrchk::testing
