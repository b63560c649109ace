// libFuzzer target: whole runs in memory, on any bytes as README.PDR, in normal and V mode,
// with or without a write that fails part way. Aborts when a run breaks a promise the program
// makes to its users.
//
// With pdrlint built, every input also holds pdrlint's verdict to pdrchk.exe's, before and
// after its fixes, and one --fix reaches the fixed point.
//
// Input: byte 0 selects the run (bit 0: option V; bit 1: writes fail after the number of bytes
// in byte 1); the rest is README.PDR.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#if PDRCHK_FUZZ_LINT
#include "checks/field_table.h"
#include "intake/archive_scan.h"
#include "lint/fixes.h"
#include "lint/lint_description.h"
#include "platform/memory_file.h"
#endif
#include "pdrchk/program.h"
#include "promise.h"
#include "stamp/guarded_write.h"
#include "support/session.h"
#if PDRCHK_FUZZ_ARCHIVES
#include "support/in_process_reader.h"
#endif

namespace {

using pdrchk::testing::kBannerLine;
using pdrchk::testing::Session;

constexpr std::uint8_t kVerifyFlag = 1;
constexpr std::uint8_t kFailWritesFlag = 2;
constexpr char kCtrlZ = 0x1A;
constexpr std::string_view kIdLine = "Verification ID is : ";

void check_console(const std::string& out) {
    expect(out.size() >= kBannerLine.size() &&
               out.compare(out.size() - kBannerLine.size(), kBannerLine.size(), kBannerLine) == 0,
           "the output ends with the banner line");
    expect(out.find('\a') == std::string::npos, "no BEL in standard output");
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\n') {
            expect(i > 0 && out[i - 1] == '\r', "every line ends in CR LF");
        }
        if (out[i] == '\r') {
            expect(i + 1 < out.size() && out[i + 1] == '\n', "no CR inside a line");
        }
    }
}

// The identifier a successful run printed, or empty.
std::string printed_id(const std::string& out) {
    const std::size_t at = out.find(kIdLine);
    return at == std::string::npos ? std::string() : out.substr(at + kIdLine.size(), 8);
}

// The file as the stamp rules say it must look once stamped with `id`.
std::string stamped(const std::string& original, const std::string& id) {
    const std::size_t text_end = std::min(original.find(kCtrlZ), original.size());
    const std::string text = original.substr(0, text_end);
    const std::string tail = original.substr(text_end);
    const bool ends_with_line_end =
        !text.empty() && (text.back() == '\r' ||
                          (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0));
    const std::string stamp = (ends_with_line_end ? "" : "\r\n") + pdrchk::stamp_block(id);
    if (tail.find_first_not_of(kCtrlZ) == std::string::npos) {
        return text + stamp + (tail.size() > stamp.size() ? tail.substr(stamp.size()) : "");
    }
    return text + stamp + tail;
}

#if PDRCHK_FUZZ_LINT
// pdrlint has an error exactly when pdrchk.exe would not pass the same bytes: a normal run on
// an unstamped copy, or V on a stamped one.
const pdrchk::lint::LintOptions kLintOptions{"README.PDR", std::nullopt, "README.PDR"};

pdrchk::lint::LintResult check_lint_verdict(const std::string& original) {
    pdrchk::lint::LintResult lint = pdrchk::lint::lint_description(
        pdrchk::load_lines_leniently(original, pdrchk::max_file_lines()), kLintOptions);
    Session fresh(original);
    const std::string out = fresh.run(lint.stamped ? "V" : "");
    const bool passes = out.find("PDRCHK successfuly verified README.PDR\r\n") != std::string::npos;
    expect((lint.verdict.errors == 0) == passes, "pdrlint's verdict is pdrchk.exe's");
    return lint;
}

// fix(fix(x)) == fix(x), and a lint of the fixed text finds nothing a fix would mend.
void check_fixed_point(const std::string& original, const pdrchk::lint::LintResult& before) {
    if (before.stamped) {
        return;  // a stamped file is never fixed
    }
    const pdrchk::lint::SettledFix once =
        pdrchk::lint::fix_until_settled(original, before, kLintOptions);
    const pdrchk::lint::FixResult again =
        pdrchk::lint::fix_description(once.fix.bytes, pdrchk::lint::fixes_of(once.after.findings));
    expect(!again.changed(), "fixing the fixed text changes nothing");
    for (const pdrchk::LintFinding& finding : once.after.findings) {
        expect(finding.fixes.empty(), "no fixable finding is left after a fix");
    }
    check_lint_verdict(once.fix.bytes);
}
#endif

}  // namespace

#if PDRCHK_FUZZ_ARCHIVES
// The same bytes as an archive: whatever they hold, the scan ends, and every description it
// finds keeps within the reader's bounds.
void check_archive(const std::string& bytes) {
    pdrchk::MemoryFile file(bytes);
    const pdrchk::lint::ArchiveScan scan = pdrchk::testing::scan_in_process(file, "FUZZ.ZIP");
    for (const pdrchk::lint::ArchivedDescription& found : scan.descriptions) {
        expect(found.text.lines.size() <= pdrchk::kMaxReadLines,
               "an entry is read to the line bound at most");
        pdrchk::lint::lint_description(found.text, {found.shown, found.neighbours, found.own_name});
    }
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const std::string original(reinterpret_cast<const char*>(data + 2), size - 2);
#if PDRCHK_FUZZ_LINT
    check_fixed_point(original, check_lint_verdict(original));
    check_archive(original);
#endif
    Session session(original);
    if ((mode & kFailWritesFlag) != 0) {
        session.system.write_budget = data[1];
    }
    const bool verify = (mode & kVerifyFlag) != 0;
    const std::string out = session.run(verify ? "V" : "");
    check_console(out);

    const std::string id = printed_id(out);
    const bool succeeded =
        out.find("PDRCHK successfuly verified README.PDR\r\n") != std::string::npos;
    expect(succeeded == !id.empty(), "an identifier goes with every success, and only then");
    if (verify || !succeeded) {
        expect(session.file() == original, "README.PDR is unchanged unless a stamp was written");
        return 0;
    }
    expect(session.file() == stamped(original, id), "the stamp is written where it belongs");

    // The stamped file must re-verify, with the same identifier, and be refused by a normal run.
    Session again(session.file());
    const std::string reverified = again.run("V");
    check_console(reverified);
    expect(printed_id(reverified) == id, "a stamped file verifies with V");
    expect(again.file() == session.file(), "V writes nothing");
    const std::string refused = again.run();
    check_console(refused);
    expect(refused.find("PDR file previously verified, use 'V' option\r\n") == 0,
           "a normal run refuses a stamped file");
    expect(again.file() == session.file(), "a refused file is not written");
    return 0;
}
