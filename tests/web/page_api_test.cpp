// The page's answers against the programs' own runs on the in-memory fake: the same console
// text and stamped file as pdrchk.exe, the same JSON as pdrlint on standard input, the same
// fixed file as pdrlint --fix, the same --explain text, on descriptions and their mutations.
#include "web/page_api.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "support/description.h"
#include "support/lint_run.h"
#include "support/mutation.h"
#include "support/session.h"

namespace pdrchk::testing {
namespace {

// Also sets the floor on stamped runs in the first test: with the five seeds, each comparison
// covers 305 descriptions.
constexpr int kMutations = 300;
constexpr std::string_view kStdinName = "<stdin>";

// Paths are relative to PDRCHK_SOURCE_DIR, so the working directory does not matter. Binary mode
// keeps the CR and LF bytes as stored; a file that cannot be opened reads as an empty string.
std::string read_source_file(const std::string& relative) {
    std::ifstream in(std::string(PDRCHK_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The descriptions the comparisons run on: the example, seeds that pass, fail and carry a
// stamp, and mutations of them.
std::vector<std::string> descriptions() {
    // The run has to come before file() is read below, since that seed is meant to carry the
    // stamp.
    Session stamping(Description().bytes());
    stamping.run();
    const std::vector<std::string> seeds{read_source_file("examples/README.PDR"),
                                         Description().bytes(), lf_only(Description().bytes()),
                                         stamping.file(), passing_description(304)};
    std::vector<std::string> all = seeds;
    // The generator restarts from the same number on each call, so a "description N" in a failure
    // message can be traced. 0 to 4 are the seeds as they are; from 5 on, N is a mutation of seed
    // N % 5, so 12 comes from the lf_only one.
    std::mt19937 random(20270103);
    for (int round = 0; round < kMutations; ++round) {
        all.push_back(mutated(seeds[static_cast<std::size_t>(round) % seeds.size()], random));
    }
    return all;
}

// The file name is the one difference allowed between the two JSON texts. The whole "file" member
// is matched, so "<stdin>" anywhere else stays and would still show up as a mismatch.
std::string named_as_page(std::string json) {
    const std::string from = "\"file\":\"" + std::string(kStdinName) + "\"";
    const std::string to = "\"file\":\"" + std::string(web::kShownName) + "\"";
    for (std::size_t at = json.find(from); at != std::string::npos; at = json.find(from, at)) {
        json.replace(at, from.size(), to);
        // Searching on from behind the replacement keeps the loop from matching text it has just
        // written.
        at += to.size();
    }
    return json;
}

TEST(PageApi, ConsoleTextAndFileAreThoseOfPdrchk) {
    int round = 0;
    int stamped = 0;
    for (const std::string& bytes : descriptions()) {
        for (const std::string tail : {"", "V"}) {
            // A new session for each tail, so that a stamp from the plain run cannot reach the V
            // run.
            Session session(bytes);
            const std::string printed = session.run(tail);
            const web::ConsoleRun run = web::run_checker(bytes, tail);
            ASSERT_EQ(run.output, printed) << "description " << round << ", tail " << tail;
            ASSERT_EQ(run.file, session.file()) << "description " << round << ", tail " << tail;
            EXPECT_EQ(run.stamped_now, run.file != bytes);
            stamped += run.stamped_now ? 1 : 0;
        }
        ++round;
    }
    // 305 descriptions with two tails make 610 runs, of which at least 31 must stamp; otherwise
    // the comparisons above could agree on failures alone.
    EXPECT_GT(stamped, kMutations / 10);  // passing descriptions are among them
}

TEST(PageApi, FindingsAreThoseOfPdrlintOnStandardInput) {
    int round = 0;
    for (const std::string& bytes : descriptions()) {
        FakeSystem system;
        system.in = bytes;
        const LintRun run = run_lint(system, {"--format=json", "-"});
        const web::PageLint lint = web::lint_bytes(bytes);
        ASSERT_EQ(lint.findings_json, named_as_page(run.out)) << "description " << round;
        // Only zero against nonzero is compared, not the status with the number of errors.
        EXPECT_EQ(run.status == 0, lint.errors == 0) << "description " << round;
        ++round;
    }
}

TEST(PageApi, FixedBytesAreThoseOfPdrlintFix) {
    int round = 0;
    for (const std::string& bytes : descriptions()) {
        FakeSystem system;
        system.files["README.PDR"] = bytes;
        // The result is read back from the fake's file, not from what the run prints.
        run_lint(system, {"--fix", "README.PDR"});
        const web::PageFix fix = web::fix_bytes(bytes);
        ASSERT_EQ(fix.bytes, system.files.at("README.PDR")) << "description " << round;
        // The diff must be empty exactly when the fix changes nothing.
        EXPECT_EQ(fix.diff.empty(), fix.bytes == bytes) << "description " << round;
        ++round;
    }
}

TEST(PageApi, ClosingLineAndVerificationIdOfTheExample) {
    const std::string example = read_source_file("examples/README.PDR");
    EXPECT_EQ(web::lint_bytes(example).closing_line,
              "README.PDR: passes; pdrchk.exe will stamp it");
    const web::ConsoleRun stamped = web::run_checker(example, "");
    EXPECT_TRUE(stamped.stamped_now);
    EXPECT_EQ(stamped.verification_id, "PDRV0D7D");
    EXPECT_EQ(web::lint_bytes(stamped.file).closing_line,
              "README.PDR: stamped, verification ID PDRV0D7D verifies");
    // The stamped bytes go back in with V: the same ID must come out, and no new stamp.
    const web::ConsoleRun again = web::run_checker(stamped.file, "V");
    EXPECT_FALSE(again.stamped_now);
    EXPECT_EQ(again.verification_id, "PDRV0D7D");
}

TEST(PageApi, ExplanationIsPdrlintsAndTemplateIsTheExamplesOne) {
    // The lower-case code checks that the page treats case as pdrlint does.
    for (const std::string code : {"PDR101", "pdr302", "PDR506"}) {
        FakeSystem system;
        const LintRun run = run_lint(system, {"--explain", code});
        EXPECT_EQ(web::explain_code(code), run.out) << code;
    }
    EXPECT_EQ(web::explain_code("PDR999"), "");
    EXPECT_EQ(web::template_bytes(), read_source_file("examples/TEMPLATE.PDR"));
}

}  // namespace
}  // namespace pdrchk::testing
