// Chart computations on large inputs: X-MR, X̄-R (n = 5) and the p chart on
// 10^3, 10^5 and 10^6 values, and the run rules on 10^6 points; the
// automatic distribution model and the Johnson search on 10^4 and 10^5.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "compute/analysis.h"
#include "compute/attribute.h"
#include "compute/baseline.h"
#include "compute/capability_model.h"
#include "compute/charts.h"
#include "compute/johnson.h"
#include "compute/rules.h"
#include "util/allocator.h"

namespace {

std::vector<double> NormalValues(size_t n) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> dist(10, 0.5);
  std::vector<double> v(n);
  for (double& x : v) x = dist(rng);
  return v;
}

void BM_ComputeXMR(benchmark::State& state) {
  const std::vector<double> values = NormalValues(static_cast<size_t>(state.range(0)));
  const compute::Tolerances tol{10, 12, 8};
  for (auto _ : state) {
    util::Result<compute::Result> r = compute::ComputeXMR(values, tol);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ComputeXR5(benchmark::State& state) {
  const std::vector<double> values = NormalValues(static_cast<size_t>(state.range(0)));
  compute::Subgroups groups;
  for (size_t i = 0; i + 5 <= values.size(); i += 5) groups.emplace_back(values.begin() + i, values.begin() + i + 5);
  const compute::Tolerances tol{10, 12, 8};
  for (auto _ : state) {
    util::Result<compute::Result> r = compute::ComputeXR(groups, tol);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ComputeP(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::mt19937_64 rng(7);
  std::binomial_distribution<std::int64_t> dist(200, 0.03);
  std::uniform_int_distribution<std::int64_t> size(180, 220);
  std::vector<std::int64_t> counts(n), sizes(n);
  for (size_t i = 0; i < n; ++i) {
    sizes[i] = size(rng);
    counts[i] = std::min(dist(rng), sizes[i]);
  }
  for (auto _ : state) {
    util::Result<compute::AttributeResult> r = compute::ComputeP(counts, sizes);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DetectRules(benchmark::State& state) {
  const std::vector<double> points = NormalValues(static_cast<size_t>(state.range(0)));
  const char* set = state.range(1) == 0 ? "GOST" : (state.range(1) == 1 ? "WE" : "NELSON");
  state.SetLabel(set);
  for (auto _ : state) {
    std::vector<compute::RuleHit> hits = compute::DetectRules(points, set, 10, 0.5);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Johnson SU values (γ −1, δ 2, ξ 0.02, λ 0.01): every model before
// Johnson's fails at these sizes, so "auto" tries all seven (its worst case).
std::vector<double> JohnsonSUValues(size_t n) {
  std::mt19937_64 rng(5);
  std::normal_distribution<double> z(0, 1);
  std::vector<double> v(n);
  for (double& x : v) x = 0.02 + 0.01 * std::sinh((z(rng) + 1) / 2);
  return v;
}

void BM_CapabilityAuto(benchmark::State& state) {
  const std::vector<double> values = JohnsonSUValues(static_cast<size_t>(state.range(0)));
  const compute::Tolerances tol{0, 0.08, 0, true, false};
  for (auto _ : state) {
    auto r = compute::FitCapabilityModel(values, tol, compute::kDistributionAuto);
    benchmark::DoNotOptimize(r);
  }
  auto r = compute::FitCapabilityModel(values, tol, compute::kDistributionAuto);
  state.SetLabel(std::string(compute::ModelCode(r->Model.Fit.Kind)) + ", tried " +
                 std::to_string(r->Candidates.size()));
}

void BM_JohnsonSearch(benchmark::State& state) {
  const std::vector<double> values = JohnsonSUValues(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto r = compute::FitJohnson(values);
    benchmark::DoNotOptimize(r);
  }
}

// The whole analysis of an X-MR chart (histogram, capability, rules) with
// limits from the data (Phase I, arg 0) and against a baseline frozen from
// the first thousand values (Phase II, arg 1).
void BM_AnalyseXMRPhase(benchmark::State& state) {
  const std::vector<double> values = NormalValues(static_cast<size_t>(state.range(0)));
  const bool fixedLimits = state.range(1) == 1;
  state.SetLabel(fixedLimits ? "Phase II" : "Phase I");
  compute::ChartInput in;
  in.ChartType = compute::kChartXMR;
  in.Values = values;
  in.Tolerance = {10, 12, 8};
  compute::ChartInput head = in;
  head.Values = std::span<const double>(values).first(1000);
  const compute::FrozenLimits frozen = *compute::FreezeLimits(head, {});
  if (fixedLimits) in.Fixed = &frozen;
  const compute::Grading grading{{1.67, 1.33, 1.0}, "GOST", compute::ToleranceTest::UpperAboveLower};
  for (auto _ : state) {
    auto r = compute::AnalyseVariableChart(in, grading);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ComputeXMR)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeXR5)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeP)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectRules)->Args({1000000, 0})->Args({1000000, 1})->Args({1000000, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapabilityAuto)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JohnsonSearch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseXMRPhase)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

}  // namespace

// The program's own allocator settings (see util/allocator.h).
int main(int argc, char** argv) {
  util::TuneAllocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
