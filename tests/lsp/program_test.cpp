// pdrlint --lsp as a whole over the in-memory system: the file list compared with the
// document's folder and its pdrlint.toml, and a save whose bytes on disk differ from the
// editor's text.
#include <gtest/gtest.h>

#include "lsp_client.h"
#include "support/description.h"
#include "support/fake_system.h"
#include "support/lint_run.h"

namespace pdrchk::testing {
namespace {

constexpr std::string_view kUri = "file:///box/README.PDR";

ServerRun run_program(FakeSystem& system, const std::string& input) {
    system.separators = "/";
    system.in = input;
    const LintRun run = run_lint(system, {"--lsp"});
    return {run.status, messages_in(run.out), run.err};
}

std::vector<std::string> codes_of(const Json& diagnostics) {
    std::vector<std::string> codes;
    for (const Json& diagnostic : diagnostics) {
        if (diagnostic.contains("code")) {
            codes.push_back(diagnostic["code"]);
        }
    }
    return codes;
}

TEST(LanguageServer, ComparesTheFileListWithTheFolderAndItsConfiguration) {
    FakeSystem system;
    system.directories.insert("/box");
    system.files["/box/README.PDR"] = "";
    system.files["/box/TESTPROG.EXE"] = "";
    system.files["/box/EXTRA.DAT"] = "";
    system.files["/box/NOTES.TXT"] = "";
    system.files["/box/pdrlint.toml"] = "exclude-files = [\"NOTES.*\"]\n";
    const ServerRun run = run_program(
        system, initialize() + did_open(kUri, Description().bytes()) + shutdown_and_exit());
    EXPECT_EQ(run.status, 0);
    const std::vector<Json> pushed = published(run.messages);
    ASSERT_EQ(pushed.size(), 1U);
    EXPECT_EQ(codes_of(pushed[0]["diagnostics"]), (std::vector<std::string>{"PDR504"}));
    EXPECT_EQ(pushed[0]["diagnostics"][0]["relatedInformation"][0]["message"],
              "\"EXTRA.DAT\" is in the folder but not in the list");
}

TEST(LanguageServer, TheConfigurationHidesCodes) {
    FakeSystem system;
    system.directories.insert("/box");
    system.files["/box/README.PDR"] = "";
    system.files["/box/pdrlint.toml"] = "ignore = [\"PDR302\"]\n";
    const ServerRun run = run_program(
        system, initialize() + did_open(kUri, Description().set(2, {":VERSION:"}).bytes()) +
                    shutdown_and_exit());
    const Json diagnostics = published(run.messages).at(0)["diagnostics"];
    EXPECT_EQ(codes_of(diagnostics), (std::vector<std::string>{"PDR503"}));
    EXPECT_EQ(diagnostics.back()["message"],
              "passes pdrlint's selection with 1 warning; pdrchk.exe would not stamp it: 1 "
              "ignored error");
}

TEST(LanguageServer, ASaveLintsTheBytesOnDiskWhenTheyDiffer) {
    FakeSystem system;
    system.directories.insert("/box");
    system.files["/box/TESTPROG.EXE"] = "";
    // The editor keeps the file in a DOS code page: on disk the copyright sign is one byte.
    const std::string text = Description().set(3, {":COPYRIGHT: \xc2\xa9 1994"}).bytes();
    system.files["/box/README.PDR"] = Description().set(3, {":COPYRIGHT: \xb8 1994"}).bytes();
    const std::string input =
        initialize() + did_open(kUri, text) +
        notification("textDocument/didSave", {{"textDocument", {{"uri", kUri}}}}) +
        request(1, "textDocument/diagnostic", {{"textDocument", {{"uri", kUri}}}}) +
        shutdown_and_exit();
    const ServerRun run = run_program(system, input);
    const Json& saved = (*response_to(run.messages, 1))["result"]["items"];
    ASSERT_EQ(codes_of(saved), (std::vector<std::string>{"PDR506"}));
    EXPECT_TRUE(saved[0]["message"].get<std::string>().ends_with("(in the bytes on disk)"));
    // From the byte of the code page, one UTF-16 unit, to the line's end.
    EXPECT_EQ(saved[0]["range"], range(4, 17, 4, 23));
}

// A malformed configuration where the server starts is no usage error: it reads each
// document's own, and says on standard error when one is malformed.
TEST(LanguageServer, AMalformedConfigurationIsLoggedNotFatal) {
    FakeSystem system;
    system.directories.insert("/box");
    system.files["pdrlint.toml"] = "select = 3\n";
    system.files["/box/pdrlint.toml"] = "select = 3\n";
    const ServerRun run = run_program(
        system, initialize() + did_open(kUri, Description().bytes()) + shutdown_and_exit());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(published(run.messages).size(), 1U);
    EXPECT_TRUE(run.log.starts_with("pdrlint --lsp: /box/pdrlint.toml:")) << run.log;
}

}  // namespace
}  // namespace pdrchk::testing
