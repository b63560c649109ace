// The fix-all code action and formatting are pdrlint --fix: their edits, applied to the
// editor's text, give the bytes that pdrlint --fix writes, over the mutation table of the
// property tests. A quick fix mends its own line.
#include <gtest/gtest.h>

#include <random>

#include "layout/text.h"
#include "lsp_client.h"
#include "support/description.h"
#include "support/fake_system.h"
#include "support/lint_run.h"
#include "support/mutation.h"

namespace pdrchk::testing {
namespace {

// Puts the same text through two routes and compares the bytes that each leaves. written_by_fix
// runs the whole linter over a fake file, while fixes_of opens the text in an in-memory server and
// collects its edits, which edited then applies as a client would. Those edits count columns in
// bytes, because fixes_of starts its session with UTF-8 offered first. The last test stands apart:
// it asks for one quick fix and pins the exact edit.
constexpr std::string_view kUri = "file:///README.PDR";

// The text an editor holds after the edits, positions counted in UTF-8 bytes: each line
// ends at CR LF, CR or LF.
std::string edited(const std::string& text, const Json& edits) {
    // Offsets of the first byte of each line. "a\r\nb\n" gives 0, 3 and 5, so a text that ends in
    // a line end has one more, empty line at its size, which an edit may name.
    std::vector<std::size_t> starts{0};
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Steps on to the LF, so that the pair counts as one line end. Counted as two, it would
        // shift the number of every later line.
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            ++at;
        }
        if (text[at] == '\r' || text[at] == '\n') {
            starts.push_back(at + 1);
        }
    }
    // A line past the last makes at() throw, which fails the test; the character is added as it
    // stands, with no clamping to the line.
    const auto offset = [&](const Json& position) {
        return starts.at(position["line"].get<std::size_t>()) +
               position["character"].get<std::size_t>();
    };
    std::string result = text;
    // From the last edit back, so the earlier offsets still hold.
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        // Both offsets come from the line starts of the unedited text, so the edits must be in
        // ascending order and must not overlap.
        const std::size_t from = offset((*edit)["range"]["start"]);
        const std::size_t to = offset((*edit)["range"]["end"]);
        result.replace(from, to - from, (*edit)["newText"].get<std::string>());
    }
    return result;
}

bool valid_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += character_length_at(bytes, at)) {
        if (static_cast<unsigned char>(bytes[at]) >= 0x80 && !multibyte_character_at(bytes, at)) {
            return false;
        }
    }
    return true;
}

// The run's own result is dropped, since only the file counts. When the linter writes nothing, the
// bytes put in come back unchanged.
std::string written_by_fix(const std::string& bytes) {
    FakeSystem system;
    system.files["README.PDR"] = bytes;
    run_lint(system, {"--fix", "README.PDR"});
    return system.files["README.PDR"];
}

struct ServerFixes {
    std::optional<Json> fix_all;  // the edits of the fix-all action, if it offers one
    Json formatting;
};

ServerFixes fixes_of(const std::string& text) {
    FixedSurroundings surroundings;
    // The same single file name that written_by_fix puts in its fake system, so that both routes
    // judge the text in like surroundings.
    surroundings.place = {"README.PDR", std::vector<std::string>{"README.PDR"}, "README.PDR"};
    const Json action_params = {
        {"textDocument", {{"uri", kUri}}},
        {"range", range(0, 0, 0, 0)},
        {"context", {{"diagnostics", Json::array()}, {"only", Json::array({"source.fixAll"})}}}};
    const ServerRun run =
        serve(initialize(true) + did_open(kUri, text) +
                  request(1, "textDocument/codeAction", action_params) +
                  request(2, "textDocument/formatting",
                          {{"textDocument", {{"uri", kUri}}},
                           {"options", {{"tabSize", 4}, {"insertSpaces", true}}}}) +
                  shutdown_and_exit(),
              surroundings, 64 * 1024);
    ServerFixes fixes;
    const Json& actions = (*response_to(run.messages, 1))["result"];
    // An empty list leaves fix_all unset, which the caller takes as "nothing to change".
    if (!actions.empty()) {
        EXPECT_EQ(actions.size(), 1U);
        EXPECT_EQ(actions[0]["kind"], "source.fixAll.pdrlint");
        fixes.fix_all = actions[0]["edit"]["changes"][std::string(kUri)];
    }
    fixes.formatting = (*response_to(run.messages, 2))["result"];
    return fixes;
}

TEST(FixAll, AppliedEditsAreWhatPdrlintFixWritesOnMutationsOfADescription) {
    const std::vector<std::string> seeds{Description().bytes(),
                                         Description().set(3, {":COPYRIGHT: 1994 \t "}).bytes(),
                                         passing_description(300)};
    // A fixed seed, so that a failing round comes back on the next run.
    std::mt19937 random(20270103);
    int failures = 0;
    int fixed = 0;
    // The three seeds take turns by round % 3. The loop ends once a sixth failure is reported, to
    // keep the output readable.
    for (int round = 0; round < 400 && failures <= 5; ++round) {
        std::string text = mutated(seeds[static_cast<std::size_t>(round) % seeds.size()], random);
        if (!valid_utf8(text)) {
            continue;  // an editor's buffer holds characters, not stray bytes
        }
        const std::string expected = written_by_fix(text);
        const ServerFixes fixes = fixes_of(text);
        // With no action offered the text stands as it is, so the comparison still fails when
        // --fix would have changed it.
        const std::string applied = fixes.fix_all ? edited(text, *fixes.fix_all) : text;
        const std::string formatted = edited(text, fixes.formatting);
        fixed += expected != text ? 1 : 0;
        if (applied != expected || formatted != expected) {
            ++failures;
            ADD_FAILURE() << "round " << round << "\n"
                          << ::testing::PrintToString(text) << "\n"
                          << ::testing::PrintToString(expected) << "\n"
                          << ::testing::PrintToString(applied);
        }
    }
    EXPECT_GT(fixed, 50);  // the table makes many texts that the fixes change
}

TEST(QuickFix, MendsItsOwnLine) {
    const std::string text = Description().set(3, {":COPYRIGHT: 1994 \xe2\x80\x94 Ann"}).bytes();
    const Json params = {
        {"textDocument", {{"uri", kUri}}},
        {"range", range(4, 0, 4, 0)},
        {"context", {{"diagnostics", Json::array()}, {"only", Json::array({"quickfix"})}}}};
    const ServerRun run =
        serve(initialize(true) + did_open(kUri, text) +
              request(1, "textDocument/codeAction", params) + shutdown_and_exit());
    const Json& actions = (*response_to(run.messages, 1))["result"];
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0]["kind"], "quickfix");
    EXPECT_EQ(actions[0]["diagnostics"][0]["code"], "PDR506");
    EXPECT_EQ(actions[0]["edit"]["changes"][std::string(kUri)],
              Json::array({{{"range", range(4, 22, 4, 25)}, {"newText", "-"}}}));
}

}  // namespace
}  // namespace pdrchk::testing
