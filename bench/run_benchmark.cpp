// In-memory cost of one whole run: start-up, loading, the walk, the identifier and the stamp,
// against the fake system, on the largest description that is stamped (304 lines); and, when
// pdrlint is built, the linter's reading and findings on the same description once stamped.
#include <benchmark/benchmark.h>

#include "support/description.h"
#include "support/session.h"
#ifdef PDRCHK_BENCH_LINT
#include "checks/field_table.h"
#include "lint/lint_description.h"
#endif
#ifdef PDRCHK_BENCH_WEB
#include "web/page_api.h"
#endif

namespace pdrchk::testing {
namespace {

constexpr int kLargestStampedDescription = 304;

void BM_CheckAndStamp304Lines(benchmark::State& state) {
    const std::string description = passing_description(kLargestStampedDescription);
    for (auto _ : state) {
        Session session(description);
        benchmark::DoNotOptimize(session.run());
    }
}
BENCHMARK(BM_CheckAndStamp304Lines);

void BM_Reverify304Lines(benchmark::State& state) {
    Session stamping(passing_description(kLargestStampedDescription));
    stamping.run();
    const std::string stamped = stamping.file();
    for (auto _ : state) {
        Session session(stamped);
        benchmark::DoNotOptimize(session.run("V"));
    }
}
BENCHMARK(BM_Reverify304Lines);

void BM_FaultyDescriptionFindings(benchmark::State& state) {
    const std::string empty;  // every field missing: the longest list of findings
    for (auto _ : state) {
        Session session(empty);
        benchmark::DoNotOptimize(session.run());
    }
}
BENCHMARK(BM_FaultyDescriptionFindings);

#ifdef PDRCHK_BENCH_LINT
// What pdrlint does with the bytes of a stamped description: the bounded reading, then every
// finding and the verdict. In memory, so no folder beside it: the file list is not looked up.
void BM_Lint304LinesStamped(benchmark::State& state) {
    Session stamping(passing_description(kLargestStampedDescription));
    stamping.run();
    const std::string stamped = stamping.file();
    const lint::LintOptions options{"README.PDR", std::nullopt};
    if (!lint::lint_description(load_lines_leniently(stamped, max_file_lines()), options).stamped) {
        state.SkipWithError("the description was not stamped");
        return;
    }
    for (auto _ : state) {
        const LenientText text = load_lines_leniently(stamped, max_file_lines());
        benchmark::DoNotOptimize(lint::lint_description(text, options));
    }
}
BENCHMARK(BM_Lint304LinesStamped);
#endif

#ifdef PDRCHK_BENCH_WEB
// The web page's check of the bytes, natively: the reading, every finding, the verdict and the
// JSON the page renders them from; bench/web_compare.sh sets the page's own time beside it.
void BM_PageLint304Lines(benchmark::State& state) {
    const std::string description = passing_description(kLargestStampedDescription);
    for (auto _ : state) {
        benchmark::DoNotOptimize(web::lint_bytes(description));
    }
}
BENCHMARK(BM_PageLint304Lines);
#endif

}  // namespace
}  // namespace pdrchk::testing

BENCHMARK_MAIN();
