// libFuzzer target: any bytes as an archive reader's answer. pdrlint -r runs over an intake of
// one archive and one description folder with a fake reader that sends the bytes; aborts when
// a promise breaks: the run ends with its summary line and its report, the archive has a row,
// the folder's description its verdict, and nothing raw reaches the console.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdrlint/program.h"
#include "promise.h"
#include "support/description.h"
#include "support/fake_system.h"
#include "support/scripted_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    pdrchk::testing::FakeSystem system;
    system.helpers = [&answer](const std::vector<std::string>&) {
        return std::make_unique<pdrchk::testing::ScriptedReader>(answer, true);
    };
    system.directories.insert("IN");
    system.directories.insert("IN\\GOOD");
    system.files["IN\\GOOD\\README.PDR"] = pdrchk::testing::Description().bytes();
    system.files["IN\\SUB.ZIP"] = std::string("PK\x03\x04", 4);
    system.args = {"-r", "IN", "--report=R.CSV", "-j", "1"};
    const int status = pdrchk::lint::run_pdrlint(system);
    expect(status >= 0 && status <= 2, "the exit status is 0, 1 or 2");
    expect(printable_line_text(system.out), "no control character on standard output");
    expect(printable_line_text(system.err), "no control character on standard error");
    expect(system.out.ends_with(" s\n"), "the run ends with its summary line");
    const auto report = system.files.find("R.CSV");
    expect(report != system.files.end(), "the report is written");
    expect(report->second.find("\r\nIN\\GOOD\\README.PDR,pass,") != std::string::npos,
           "the folder's description has its verdict");
    // A reader may say the file is no archive: a file of the tree that is none has no row.
    const std::string no_archive = std::string("\x09\0\0\0\x06\0", 6) + std::string(8, '\0');
    // A row's path is quoted where its inner name holds a comma or a quote.
    expect(report->second.find("\r\nIN\\SUB.ZIP") != std::string::npos ||
               report->second.find("\r\n\"IN\\SUB.ZIP") != std::string::npos ||
               answer.starts_with(no_archive),
           "the archive has a row, unless the reader said it is none");
    return 0;
}
