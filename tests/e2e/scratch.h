// Running the real pdrchk.exe in a fresh temporary folder: how it is started (as which user,
// under which limits, in which folder), what it printed, how it ended and how much memory it
// took.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdrchk::testing {

namespace fs = std::filesystem;

inline constexpr unsigned kRunTimeLimitSeconds = 20;  // a hung run is killed, and the test fails

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& bytes);

// The header of a CSV report with the default columns.
inline constexpr std::string_view kCsvHeader =
    "path,verdict,verification_id,errors,warnings,first_error_code,first_error_line,reason,"
    "submission\r\n";

// The rows of the CSV report at `path`, sorted, without its header (which a test checks is
// kCsvHeader).
std::vector<std::string> sorted_report_rows(const fs::path& path);

struct Ran {
    int exit_status = -1;  // -1: did not exit normally
    int signal = 0;        // the signal that ended it, if one did
    std::string out;
    long peak_rss_kib = 0;
};

struct Launch {
    fs::path executable = {};
    std::vector<std::string> arguments = {};
    fs::path folder = {};
    std::optional<uid_t> as_user = {};  // run as this unprivileged user
    std::optional<rlim_t> file_size_limit = {};
    bool reader_goes_away = false;  // standard output's reader closes at once
    std::string argv0 = {};         // argv[0] when not the executable's path
    fs::path error_file = {};       // standard error goes here when given, else is inherited
};

// A started run whose output is read when it is finished.
struct Child {
    pid_t pid = -1;
    int out_fd = -1;
    bool reader_goes_away = false;
};

Child start(const Launch& how);
Ran finish(Child child);
inline Ran launch(const Launch& how) {
    return finish(start(how));
}

// In a child of its own on a terminal: runs `command` (its program first, then its arguments,
// then nullptr; made before the fork) in `folder` with standard error on the terminal's
// `device`, standard input and output on the null device, under the run's time limit.
[[noreturn]] void exec_with_error_on_terminal(int device, const fs::path& folder,
                                              const std::vector<const char*>& command);

// Root writes through any file mode: read-only cases run as an unprivileged user.
std::optional<uid_t> unprivileged_user();

// A fresh folder, open to every user, with its own copy of the program.
class Scratch : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    Ran run(std::vector<std::string> arguments = {}) {
        return launch({program_, std::move(arguments), work_});
    }
    fs::path description() const { return work_ / "README.PDR"; }
    // Runs `how` with its standard error kept in `err_`.
    Ran launch_keeping_err(Launch how) {
        const fs::path err_file = root_ / "stderr";
        how.error_file = err_file;
        Ran ran = launch(how);
        err_ = read_file(err_file);
        return ran;
    }

    fs::path root_, bin_, work_, program_;
    std::string err_;
};

}  // namespace pdrchk::testing
