// In-memory cost of one whole run: start-up, loading, the walk, the identifier and the stamp,
// against the fake system, on the largest description that is stamped (304 lines).
#include <benchmark/benchmark.h>

#include "support/description.h"
#include "support/session.h"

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

}  // namespace
}  // namespace pdrchk::testing

BENCHMARK_MAIN();
