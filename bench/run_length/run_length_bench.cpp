// The run-length computations the interface asks for while an engineer
// types the EWMA and CUSUM parameters, and the rule sets' exact chain.
#include <benchmark/benchmark.h>

#include "compute/run_length.h"

namespace {

void BM_CusumARL(benchmark::State& state) {
  const double h = static_cast<double>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(compute::CusumARL(0.5, h, 0));
    benchmark::DoNotOptimize(compute::CusumARL(0.5, h, 1));
  }
}
BENCHMARK(BM_CusumARL)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

// λ in hundredths: the smaller λ, the more nodes and the longer the limits
// take to settle.
void BM_EwmaARL(benchmark::State& state) {
  const double lambda = static_cast<double>(state.range(0)) / 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(compute::EwmaARL(lambda, 3, 0));
    benchmark::DoNotOptimize(compute::EwmaARL(lambda, 3, 1));
  }
}
BENCHMARK(BM_EwmaARL)->Arg(5)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_WesternElectricARL(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(compute::WesternElectricARL(0));
    benchmark::DoNotOptimize(compute::WesternElectricARL(1));
  }
}
BENCHMARK(BM_WesternElectricARL)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
