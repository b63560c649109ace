// The server as a client meets it: the lifecycle and what a broken client gets, diagnostics
// pushed and pulled with their versions, hover, the outline and completion.
#include "lsp/server.h"

#include <gtest/gtest.h>

#include "checks/field_table.h"
#include "lsp_client.h"
#include "support/description.h"

namespace pdrchk::testing {
namespace {

// Plays whole client sessions against the server in memory and checks what comes back. The
// lifecycle table pairs an input stream with the ids, error codes and exit status it must give.
// The later tests open a description, often the one from faulty with its two errors, and look at
// the diagnostics, hover text, symbols or completions for it. Helpers such as codes_and_lines and
// labels turn JSON into short strings, so that one comparison covers a whole list in its order.
constexpr std::string_view kUri = "file:///work/README.PDR";

// Every answer is a well-formed JSON-RPC 2.0 message.
void expect_well_formed(const std::vector<Json>& messages) {
    for (const Json& message : messages) {
        EXPECT_EQ(message.value("jsonrpc", ""), "2.0") << message.dump();
        EXPECT_TRUE(message.contains("method") || message.contains("result") ||
                    message.contains("error"))
            << message.dump();
    }
}

struct LifecycleRow {
    std::string_view name;
    std::string input;
    // In these rows it is 0 when a shutdown request came before the exit or the end of input, and
    // 1 otherwise.
    int status;
    // The id and error code of each answer in order; 0 for a result.
    std::vector<std::pair<Json, int>> answers;
};

// GoogleTest names a row by its name, not its bytes.
void PrintTo(const LifecycleRow& row, std::ostream* out) {
    *out << row.name;
}

class Lifecycle : public ::testing::TestWithParam<LifecycleRow> {};

TEST_P(Lifecycle, AnswersAndEndsAsTheProtocolSays) {
    FixedSurroundings surroundings;
    // Read in large blocks, as from a pipe that a client filled: what follows a request
    // (a cancellation) is read before it is answered.
    const ServerRun run = serve(GetParam().input, surroundings, 64 * 1024);
    expect_well_formed(run.messages);
    std::vector<std::pair<Json, int>> answers;
    // Messages with a method, such as pushed diagnostics, are not answers and are left out. The
    // rest keep the order in which they were written, and the comparison below depends on it.
    for (const Json& message : run.messages) {
        if (!message.contains("method")) {
            // The id is kept as JSON because it may be null: a message that cannot be parsed has
            // no id to answer to.
            answers.emplace_back(
                message["id"], message.contains("error") ? message["error"]["code"].get<int>() : 0);
        }
    }
    EXPECT_EQ(answers, GetParam().answers);
    EXPECT_EQ(run.status, GetParam().status);
}

// The codes are those of JSON-RPC and the language server protocol: -32700 unparsable, -32600
// invalid request, -32601 unknown method, -32602 wrong params, -32002 not yet initialized, -32800
// cancelled. An unknown notification gets no answer, unlike an unknown request. The row with a
// numeric method carries the text "$/cancelRequest" in its params, and must be answered under id 6
// as invalid, not taken for a cancellation. The oversized message gets no answer either, and the
// shutdown behind it must still be found.
INSTANTIATE_TEST_SUITE_P(
    Streams, Lifecycle,
    ::testing::Values(
        LifecycleRow{"ShutdownThenExit", initialize() + shutdown_and_exit(), 0, {{0, 0}, {999, 0}}},
        LifecycleRow{"ExitWithoutShutdown", initialize() + notification("exit"), 1, {{0, 0}}},
        LifecycleRow{"EndOfInput", initialize(), 1, {{0, 0}}},
        LifecycleRow{"NothingAfterExit",
                     initialize() + shutdown_and_exit() + request(5, "shutdown"),
                     0,
                     {{0, 0}, {999, 0}}},
        LifecycleRow{"RequestBeforeInitialize",
                     request(3, "textDocument/hover") + initialize() + shutdown_and_exit(),
                     0,
                     {{3, -32002}, {0, 0}, {999, 0}}},
        LifecycleRow{
            "InitializeTwice", initialize() + request(4, "initialize"), 1, {{0, 0}, {4, -32600}}},
        LifecycleRow{"RequestAfterShutdown",
                     initialize() + request(1, "shutdown") + request(2, "textDocument/hover"),
                     0,
                     {{0, 0}, {1, 0}, {2, -32600}}},
        LifecycleRow{"MalformedJson",
                     initialize() + lsp::framed("{\"id\": 1,"),
                     1,
                     {{0, 0}, {nullptr, -32700}}},
        LifecycleRow{
            "NotAnObject", initialize() + lsp::framed("[1, 2]"), 1, {{0, 0}, {nullptr, -32600}}},
        LifecycleRow{"MethodNotAStringBesideTheWordsOfACancellation",
                     initialize() + lsp::framed(R"({"jsonrpc":"2.0","id":6,"method":1,)"
                                                R"("params":{"id":"$/cancelRequest"}})"),
                     1,
                     {{0, 0}, {6, -32600}}},
        LifecycleRow{"UnknownRequestAndNotification",
                     initialize() + request(7, "workspace/nothing") + notification("$/nothing"),
                     1,
                     {{0, 0}, {7, -32601}}},
        LifecycleRow{"WrongParams",
                     initialize() + request(8, "textDocument/hover", {{"textDocument", 3}}),
                     1,
                     {{0, 0}, {8, -32602}}},
        LifecycleRow{
            "CancelledBeforeAnswered",
            initialize() +
                request(9, "textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}}) +
                notification("$/cancelRequest", {{"id", 9}}),
            1,
            {{0, 0}, {9, -32800}}},
        LifecycleRow{"OversizedMessagePassedOver",
                     initialize() + "Content-Length: 99999999\r\n\r\n" +
                         std::string(99999999, ' ') + shutdown_and_exit(),
                     0,
                     {{0, 0}, {999, 0}}}),
    [](const ::testing::TestParamInfo<LifecycleRow>& row) { return std::string(row.param.name); });

TEST(Lifecycle, SaysWhatItSkippedOnTheLogAlone) {
    // The header block ends at its empty line, and with no length given there is no body to pass
    // over, so the shutdown request is read next as usual.
    const ServerRun run = serve(initialize() + "Content-Type: x\r\n\r\n" + shutdown_and_exit());
    EXPECT_EQ(run.log, "pdrlint --lsp: a header without a Content-Length\n");
}

// "PDR302@2" for each diagnostic, lines counted from 0 as the protocol does; the verdict
// on the first line as "info: ...".
std::vector<std::string> codes_and_lines(const Json& diagnostics) {
    // Only the line is kept of each range, so tests that care about columns check the range
    // themselves.
    std::vector<std::string> found;
    for (const Json& diagnostic : diagnostics) {
        found.push_back(diagnostic.contains("code")
                            ? diagnostic["code"].get<std::string>() + "@" +
                                  std::to_string(diagnostic["range"]["start"]["line"].get<int>())
                            : "info: " + diagnostic["message"].get<std::string>());
    }
    return found;
}

std::string faulty() {
    return Description().set(2, {":VERSION:"}).set(7, {":PART NUMBER: 0"}).bytes();
}

TEST(Diagnostics, PushedOnOpenWithTheVerdictOnTheFirstLine) {
    // Opened as version 3 rather than the default 1, so that the version in the push can only come
    // from the document.
    const ServerRun run = serve(initialize() + did_open(kUri, faulty(), 3) + shutdown_and_exit());
    const std::vector<Json> pushed = published(run.messages);
    ASSERT_EQ(pushed.size(), 1U);
    EXPECT_EQ(pushed[0]["version"], 3);
    // The verdict closes the list, although its range is on the first line.
    EXPECT_EQ(codes_and_lines(pushed[0]["diagnostics"]),
              (std::vector<std::string>{"PDR302@2", "PDR305@12", "info: 2 errors"}));
    const Json& first = pushed[0]["diagnostics"][0];
    // Severity 1 is an error in the protocol.
    EXPECT_EQ(first["severity"], 1);
    EXPECT_EQ(first["source"], "pdrlint");
    EXPECT_EQ(first["message"], "the version is required");
}

TEST(Diagnostics, IncrementalEditsGiveTheNewestVersionOnce) {
    const std::string bad_version = faulty();
    // Line 2 is "     :VERSION:"; the edits give it a value, then change the part number back.
    const std::string input =
        initialize() + did_open(kUri, bad_version, 1) +
        notification("textDocument/didChange",
                     {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                      {"contentChanges",
                       Json::array({{{"range", range(2, 14, 2, 14)}, {"text", " 2.0"}}})}}) +
        notification("textDocument/didChange",
                     {{"textDocument", {{"uri", kUri}, {"version", 3}}},
                      {"contentChanges",
                       Json::array({{{"range", range(12, 19, 12, 20)}, {"text", "1"}}})}}) +
        shutdown_and_exit();
    FixedSurroundings surroundings;
    const ServerRun run = serve(input, surroundings, 64 * 1024);
    const std::vector<Json> pushed = published(run.messages);
    // Stops the test here when nothing was pushed, since back() on an empty vector is undefined.
    ASSERT_FALSE(pushed.empty());
    // Read at once, the three are answered with one push of the last version.
    EXPECT_EQ(pushed.size(), 1U);
    EXPECT_EQ(pushed.back()["version"], 3);
    // Both errors must be gone: a lost or misplaced edit would leave a code in the list.
    EXPECT_EQ(codes_and_lines(pushed.back()["diagnostics"]),
              (std::vector<std::string>{"info: passes; pdrchk.exe will stamp it"}));
}

TEST(Diagnostics, PulledWithAResultIdThatTellsUnchanged) {
    const Json asked = {{"textDocument", {{"uri", kUri}}}};
    Json again = asked;
    // Both requests are written before the server runs, so the second must know the first one's
    // result id in advance. The test relies on the first report being numbered "1", which the
    // check on resultId below confirms.
    again["previousResultId"] = "1";
    const ServerRun run = serve(initialize() + did_open(kUri, faulty()) +
                                request(1, "textDocument/diagnostic", asked) +
                                request(2, "textDocument/diagnostic", again) + shutdown_and_exit());
    const Json* full = response_to(run.messages, 1);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ((*full)["result"]["kind"], "full");
    EXPECT_EQ((*full)["result"]["resultId"], "1");
    EXPECT_EQ(codes_and_lines((*full)["result"]["items"]),
              (std::vector<std::string>{"PDR302@2", "PDR305@12", "info: 2 errors"}));
    const Json* unchanged = response_to(run.messages, 2);
    ASSERT_NE(unchanged, nullptr);
    // The whole result is compared, so an unchanged report must not carry the items again.
    EXPECT_EQ((*unchanged)["result"], (Json{{"kind", "unchanged"}, {"resultId", "1"}}));
}

// A line longer than 75 bytes whose 76th byte follows a dash of three bytes: its range in
// both encodings.
TEST(Diagnostics, RangesInTheNegotiatedEncoding) {
    const std::string line = "\xe2\x80\x94" + std::string(73, 'x') + "yz";  // 78 bytes
    const std::string text =
        Description().set(14, {":LONG DESCRIPTION:", line.substr(0, 70)}).bytes();
    std::string long_text = text;
    const std::size_t at = long_text.find(line.substr(0, 70));
    long_text.replace(at, 70, line);
    for (const bool utf8 : {false, true}) {
        const ServerRun run =
            serve(initialize(utf8) + did_open(kUri, long_text) + shutdown_and_exit());
        // Copied rather than bound by reference, because published returns a temporary. at(0)
        // throws when nothing was pushed.
        const Json diagnostics = published(run.messages).at(0)["diagnostics"];
        // Looked up by code, since the description may bring other findings and the verdict as
        // well.
        const auto too_long =
            std::find_if(diagnostics.begin(), diagnostics.end(),
                         [](const Json& d) { return d.value("code", "") == "PDR101"; });
        ASSERT_NE(too_long, diagnostics.end());
        // The margin's 5 bytes, the dash, 67 x: the 76th byte is the 68th x.
        const int start = utf8 ? 75 : 73;
        // In bytes the excess starts at 5 + 3 + 67 = 75. In UTF-16 the dash is one unit, which
        // gives 5 + 1 + 67 = 73.
        EXPECT_EQ((*too_long)["range"]["start"]["character"], start) << utf8;
        // What lies past the limit is six x and "yz", 8 ASCII characters, so the length is the
        // same in both encodings.
        EXPECT_EQ((*too_long)["range"]["end"]["character"], start + 8) << utf8;
    }
}

// The linter reads at most 308 lines of any document: one of 200,000 lines, or of one line
// of 4 MiB, gets its findings like any other.
TEST(Diagnostics, ADocumentOfAnySizeIsLintedAsFarAsTheLinterReads) {
    std::string many;
    for (int line = 0; line < 200000; ++line) {
        many += "     x\r\n";
    }
    // Long enough to strain any work done per character, yet the message stays below the 16 MiB
    // above which a frame is passed over as oversized.
    const std::string one_line = "     " + std::string(std::size_t{4} * 1024 * 1024, 'x');
    for (const std::string& text : {many, one_line}) {
        const ServerRun run = serve(initialize() + did_open(kUri, text) + shutdown_and_exit());
        const std::vector<Json> pushed = published(run.messages);
        // One push, and status 0 below, show that the server lived through the text and still
        // answered the shutdown.
        ASSERT_EQ(pushed.size(), 1U);
        EXPECT_FALSE(pushed[0]["diagnostics"].empty());
        EXPECT_EQ(run.status, 0);
    }
}

// Neovim sends a buffer's bytes as they are: a description in a DOS code page reaches the
// server with bytes that are not UTF-8, and is linted as those bytes, one byte each.
TEST(Diagnostics, ATextWithBytesThatAreNotUtf8IsLintedAsItsBytes) {
    const std::string stand_in = "~^";  // JSON-safe, replaced by the stray bytes once framed
    const std::string line = std::string(68, 'x') + stand_in;  // 75 bytes with the margin
    const std::string open =
        did_open(kUri, Description().set(14, {":LONG DESCRIPTION:", line}).bytes());
    // Cuts off the header, whose empty line ends 4 bytes after the match, so that only the JSON
    // body is changed.
    std::string body = open.substr(open.find("\r\n\r\n") + 4);
    body.replace(body.find(stand_in), stand_in.size(), "\xB0\xDB");
    // Framed anew, so the length always belongs to the body that is sent.
    const ServerRun run = serve(initialize() + lsp::framed(body) + shutdown_and_exit());
    const std::vector<Json> pushed = published(run.messages);
    ASSERT_EQ(pushed.size(), 1U);
    // Two bytes, not two replacement characters of three: the line is not too long.
    EXPECT_EQ(codes_and_lines(pushed[0]["diagnostics"]),
              (std::vector<std::string>{"PDR506@27",
                                        "info: passes with 1 warning; pdrchk.exe will stamp it"}));
}

TEST(Hover, ExplainsAFindingAndATitle) {
    const Json on_value = {{"textDocument", {{"uri", kUri}}}, {"position", position(2, 8)}};
    const Json on_type = {{"textDocument", {{"uri", kUri}}}, {"position", position(6, 10)}};
    const ServerRun run =
        serve(initialize() + did_open(kUri, faulty()) + request(1, "textDocument/hover", on_value) +
              request(2, "textDocument/hover", on_type) + shutdown_and_exit());
    const std::string finding = (*response_to(run.messages, 1))["result"]["contents"]["value"];
    // Only the start is pinned: the code, the severity, the message and the explanation. The words
    // of the fix are left open.
    EXPECT_TRUE(
        finding.starts_with("**PDR302** (error): the version is required\n\n:VERSION: "
                            "has no value on its line.\n\nFix: "))
        << finding;
    const std::string field = (*response_to(run.messages, 2))["result"]["contents"]["value"];
    EXPECT_TRUE(
        field.starts_with("**:SHAREWARE/PUBLIC DOMAIN/FREEWARE/COMMERCIAL (S,P,F,C):**: "
                          "field 4 of 33; the field table allows 1 character on 1 "
                          "line."))
        << field;
    EXPECT_TRUE(
        field.ends_with("The type: S shareware, P public domain, F freeware, C "
                        "commercial."))
        << field;
}

TEST(DocumentSymbols, TheFieldsFoundWithTheirLines) {
    const std::string text = Description().set(5, {}).bytes();  // no :REGISTRATION FEE(S):
    const ServerRun run =
        serve(initialize() + did_open(kUri, text) +
              request(1, "textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}}) +
              shutdown_and_exit());
    const Json& symbols = (*response_to(run.messages, 1))["result"];
    // The description has 33 fields, and the one taken out must leave no symbol behind.
    ASSERT_EQ(symbols.size(), 32U);
    EXPECT_EQ(symbols[0]["name"], ":PROGRAM NAME:");
    // The range runs to the start of the next line, so it takes in the line end.
    EXPECT_EQ(symbols[0]["range"], range(0, 0, 1, 0));
    EXPECT_EQ(symbols[1]["name"], ":VERSION:");
    // Index 4 would be the registration fee if that field were present; with it gone, the next
    // field moves up.
    EXPECT_EQ(symbols[4]["name"], ":REGISTRATION INCLUDES:");
    // Kind 8 is Field in the protocol's list of symbol kinds.
    EXPECT_EQ(symbols[4]["kind"], 8);
}

std::vector<std::string> labels(const Json& completion) {
    std::vector<std::string> found;
    for (const Json& item : completion["items"]) {
        found.push_back(item["label"].get<std::string>() + " " +
                        item["textEdit"]["newText"].get<std::string>());
    }
    return found;
}

TEST(Completion, TheExpectedTitlesWithTheMarginAndTheSoftwareTypes) {
    // The description up to the empty line after :VERSION:, then a line with the margin.
    const std::vector<std::string> lines = Description().lines();
    std::string text;
    for (std::size_t line = 0; line < 4; ++line) {
        text += lines[line] + "\r\n";
    }
    text += "     \r\n\r\n     :SHAREWARE/PUBLIC DOMAIN/FREEWARE/COMMERCIAL (S,P,F,C): ";
    // The column just after the title and its space, where the type letter goes: the margin's 5,
    // the title's length and 1.
    const int type_end = static_cast<int>(5 + title(4).size() + 1);
    const auto at = [](int line, int character) {
        return Json{{"textDocument", {{"uri", kUri}}}, {"position", position(line, character)}};
    };
    const ServerRun run = serve(
        initialize() + did_open(kUri, text) + request(1, "textDocument/completion", at(4, 5)) +
        request(2, "textDocument/completion", at(6, type_end)) + shutdown_and_exit());
    // The version is the last field before the cursor, so the list starts with field 3 and goes on
    // to field 6. The software type is offered although it already stands two lines below.
    EXPECT_EQ(labels((*response_to(run.messages, 1))["result"]),
              (std::vector<std::string>{":COPYRIGHT:      :COPYRIGHT: ",
                                        ":SHAREWARE/PUBLIC DOMAIN/FREEWARE/COMMERCIAL (S,P,F,C):"
                                        "      :SHAREWARE/PUBLIC DOMAIN/FREEWARE/COMMERCIAL "
                                        "(S,P,F,C): ",
                                        ":REGISTRATION FEE(S):      :REGISTRATION FEE(S): ",
                                        ":REGISTRATION INCLUDES:      :REGISTRATION INCLUDES: "}));
    const std::vector<std::string> types = labels((*response_to(run.messages, 2))["result"]);
    // Checked before types[0] and types[3] are read. The four types keep the order of the title,
    // from S to C.
    ASSERT_EQ(types.size(), 4U);
    EXPECT_EQ(types[0].substr(0, 2), "S ");
    EXPECT_EQ(types[3].substr(0, 2), "C ");
}

}  // namespace
}  // namespace pdrchk::testing
