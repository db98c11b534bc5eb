// Secret hashing: one hash and its check, and a burst of 20 concurrent
// derivations through the four-place gate with the peak resident memory of
// the process. Run the burst on its own to see its own peak:
//   auth_bench --benchmark_filter=Burst
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <thread>
#include <vector>

#include "auth/secret.h"

namespace {

// Peak resident set size of the process so far, in MiB.
double PeakRssMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BM_HashAndVerify(benchmark::State& state) {
  for (auto _ : state) {
    auto stored = auth::HashSecret("1234");
    if (!stored) {
      state.SkipWithError(stored.error().message().c_str());
      return;
    }
    auto ok = auth::VerifySecret("1234", *stored);
    if (!ok || !*ok) {
      state.SkipWithError("the secret does not verify");
      return;
    }
  }
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_HashAndVerify)->Unit(benchmark::kMillisecond)->Iterations(5);

// 20 sign-ins arrive at once: 10 hash a new secret, 10 check one.
void BM_Burst20ThroughGate(benchmark::State& state) {
  constexpr int kBurst = 20;
  auto stored = auth::HashSecret("1234");
  if (!stored) {
    state.SkipWithError(stored.error().message().c_str());
    return;
  }
  std::atomic<int> failures{0};
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int i = 0; i < kBurst; ++i) {
      threads.emplace_back([&, i] {
        if (i % 2 == 0) {
          if (!auth::HashSecret("1234").ok()) ++failures;
        } else {
          auto ok = auth::VerifySecret("1234", *stored);
          if (!ok || !*ok) ++failures;
        }
      });
    }
    for (auto& t : threads) t.join();
  }
  if (failures > 0) state.SkipWithError("a derivation failed");
  const double peak = PeakRssMiB();
  // The bound: four derivations of 64 MiB at once plus 60 MB for the rest.
  const double boundMiB = 4 * 64 + 60e6 / (1024.0 * 1024.0);
  state.counters["peak_rss_MiB"] = peak;
  state.counters["bound_MiB"] = boundMiB;
  state.counters["within_bound"] = peak < boundMiB ? 1 : 0;
}
BENCHMARK(BM_Burst20ThroughGate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
