// libFuzzer target: any bytes as an archive in a vendor's intake. Each input is read by the
// archive scan alone, with a small budget, and by a whole pdrlint run over the in-memory fake
// (-r with a JSON report). Aborts when either breaks a promise the program makes: the scan
// ends, whatever the bytes; the run ends with its summary line and a report row for each
// submission it counted; no byte of a name reaches the console raw.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "checks/field_table.h"
#include "intake/archive_scan.h"
#include "lint/lint_description.h"
#include "pdrlint/program.h"
#include "platform/memory_file.h"
#include "promise.h"
#include "support/fake_system.h"
#include "support/in_process_reader.h"

namespace {

constexpr std::uint64_t kScanBudget = 4ULL * 1024 * 1024;

void check_scan(const std::string& bytes) {
    pdrchk::MemoryFile file(bytes);
    const pdrchk::lint::ArchiveScan scan =
        pdrchk::testing::scan_in_process(file, "FUZZ.ZIP", kScanBudget);
    expect(scan.fault.empty() || scan.is_archive, "a fault is told only of an archive");
    for (const pdrchk::lint::ArchivedDescription& found : scan.descriptions) {
        expect(found.shown.starts_with("FUZZ.ZIP!"), "an entry is shown inside its archive");
        expect(found.text.lines.size() <= pdrchk::kMaxReadLines,
               "an entry is read to the line bound at most");
        pdrchk::lint::lint_description(found.text, {found.shown, found.neighbours, found.own_name});
    }
}

// The leading number of the summary line: how many descriptions it counted.
std::uint64_t counted_descriptions(std::string_view summary) {
    std::uint64_t count = 0;
    for (const char c : summary) {
        if (c >= '0' && c <= '9') {
            count = count * 10 + static_cast<std::uint64_t>(c - '0');
        } else if (c != ',') {
            break;
        }
    }
    return count;
}

void check_run(const std::string& bytes) {
    pdrchk::testing::FakeSystem system;
    system.helpers = [](const std::vector<std::string>&) {
        return std::make_unique<pdrchk::testing::InProcessReader>();
    };
    system.directories.insert("IN");
    system.files["IN\\SUB.ZIP"] = bytes;
    system.args = {"-r", "IN", "--report=R.JSON", "-j", "1"};
    const int status = pdrchk::lint::run_pdrlint(system);
    expect(status >= 0 && status <= 2, "the exit status is 0, 1 or 2");
    expect(printable_line_text(system.out), "no control character on standard output");
    expect(printable_line_text(system.err), "no control character on standard error");
    expect(system.out.ends_with(" s\n"), "the run ends with its summary line");
    const std::size_t last = system.out.rfind('\n', system.out.size() - 2);
    const std::string_view summary =
        std::string_view(system.out).substr(last == std::string::npos ? 0 : last + 1);
    const auto report = system.files.find("R.JSON");
    expect(report != system.files.end(), "the report is written");
    std::uint64_t rows = 0;
    std::uint64_t without = 0;
    bool alone_unreadable = false;  // the archive's only row, unreadable as a whole
    std::size_t at = 0;
    for (std::size_t end; (end = report->second.find('\n', at)) != std::string::npos;
         at = end + 1) {
        const nlohmann::json row =
            nlohmann::json::parse(report->second.substr(at, end - at), nullptr, false);
        expect(!row.is_discarded(), "every report row is one JSON object");
        expect(row["path"].get<std::string>().starts_with("IN\\SUB.ZIP"),
               "every row is of the archive");
        ++rows;
        // A submission without a description, and a file that is no archive at all, are rows
        // that count no description.
        without += row["verdict"] == "no-description" || row["verdict"] == "not-an-archive" ? 1 : 0;
        alone_unreadable =
            rows == 1 && row["verdict"] == "unreadable" && row["path"] == row["submission"];
    }
    expect(at == report->second.size(), "the report ends with a whole row");
    // An archive that cannot be read at all is a submission without a description too.
    without += rows == 1 && alone_unreadable ? 1 : 0;
    expect(rows - without == counted_descriptions(summary),
           "the report has a row for each description the summary counts");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check_scan(bytes);
    check_run(bytes);
    return 0;
}
