// Gauge study, Student's t and stability study timings.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "msa/grr.h"
#include "msa/stability.h"
#include "msa/student.h"

namespace {

// A deterministic 10 × 3 × 3 study with part, operator and trial effects.
msa::StudyData Study() {
  msa::StudyData d(10, std::vector<std::vector<double>>(3, std::vector<double>(3)));
  for (int p = 0; p < 10; ++p) {
    for (int o = 0; o < 3; ++o) {
      for (int t = 0; t < 3; ++t) {
        d[p][o][t] = 0.3 * p + 0.05 * o + 0.02 * std::sin(1.7 * p + 2.3 * o + 3.1 * t);
      }
    }
  }
  return d;
}

void BM_ANOVA(benchmark::State& state) {
  const msa::StudyData d = Study();
  for (auto _ : state) benchmark::DoNotOptimize(msa::ComputeANOVA(d, msa::Tolerance{4, 0}));
}
BENCHMARK(BM_ANOVA);

void BM_ARM(benchmark::State& state) {
  const msa::StudyData d = Study();
  for (auto _ : state) benchmark::DoNotOptimize(msa::ComputeARM(d, msa::Tolerance{4, 0}));
}
BENCHMARK(BM_ARM);

void BM_TQuantile(benchmark::State& state) {
  const double nu = static_cast<double>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(msa::TQuantile(nu, 0.975));
}
BENCHMARK(BM_TQuantile)->Arg(1)->Arg(9)->Arg(58)->Arg(1000);

void BM_Stability(benchmark::State& state) {
  std::vector<std::vector<double>> groups(1000, std::vector<double>(5));
  for (int g = 0; g < 1000; ++g) {
    for (int i = 0; i < 5; ++i) groups[g][i] = 10 + 0.1 * std::sin(0.37 * g + 1.9 * i);
  }
  for (auto _ : state) benchmark::DoNotOptimize(msa::ComputeStability(groups, 10.0, "NELSON"));
}
BENCHMARK(BM_Stability)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
