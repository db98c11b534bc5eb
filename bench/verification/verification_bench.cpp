// The calculation verification's operational part: every certified case of
// the suite through the production functions (the whole of `kvarta
// --verify` is timed end to end in bench/README.md).
#include <benchmark/benchmark.h>

#include "verification/cases.h"

namespace {

void BM_SuiteCases(benchmark::State& state) {
  for (auto _ : state) {
    int passed = 0;
    for (const verification::Case& c : verification::Suite(verification::DataFiles()))
      passed += verification::RunCase(c).Passed ? 1 : 0;
    benchmark::DoNotOptimize(passed);
  }
}
BENCHMARK(BM_SuiteCases)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
