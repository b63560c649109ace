#include "intake/progress_line.h"

#include <array>
#include <cstdio>

#include "format/report.h"
#include "format/utf8.h"
#include "platform/system.h"

namespace pdrchk::lint {
namespace {

constexpr double kNanosecondsPerSecond = 1e9;
constexpr const char* kEraseToEnd = "\x1b[K";
constexpr std::size_t kFiguresSize = 64;
// "≥", before a total that is still growing.
constexpr std::string_view kAtLeast = "\xE2\x89\xA5";

}  // namespace

ProgressLine::ProgressLine(System& system, bool enabled, std::chrono::nanoseconds started)
    : system_(system), enabled_(enabled), started_(started) {}

void ProgressLine::draw(std::uint64_t done, std::uint64_t found, bool all_found,
                        const std::string& current) {
    if (!enabled_ || found < 2) {
        return;
    }
    const std::chrono::nanoseconds now = system_.monotonic_time();
    // Output in between erases the line: redrawing it at once after each would draw it as
    // often as submissions are done.
    if (ever_drawn_ && now - last_drawn_ < kProgressTick) {
        return;
    }
    ever_drawn_ = true;
    last_drawn_ = now;
    if (!system_.stderr_in_foreground()) {
        return;  // in the background, until the shell brings the run back
    }
    drawn_ = true;
    const double elapsed = static_cast<double>((now - started_).count()) / kNanosecondsPerSecond;
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    std::array<char, kFiguresSize> figures{};
    std::snprintf(figures.data(), figures.size(), " done, %.0f/s, %.1f s ", rate, elapsed);
    std::string line = "\r";
    line += with_separators(done);
    line += "/";
    if (!all_found) {
        line += kAtLeast;
    }
    line += with_separators(found);
    line += figures.data();
    line += printable_name(current);
    line += kEraseToEnd;
    system_.write_stderr(line);
}

void ProgressLine::erase() {
    if (drawn_ && system_.stderr_in_foreground()) {
        system_.write_stderr(std::string("\r") + kEraseToEnd);
    }
    drawn_ = false;
}

}  // namespace pdrchk::lint
