// The computation endpoints in-process: /api/compute end to end (body read,
// strict decoding, the chart with histogram and rules, encoding, writing) on
// 10^3 and 10^5 values beside the bare JSON round trip of the same request
// and answer (json::readFirst of the request + json::write of the answer),
// and a whole /api/msa/grr ANOVA request of the 10 × 3 × 3 study.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "api/compute.h"
#include "api/msa.h"
#include "http/message.h"
#include "json/json.h"
#include "msa/reference_study.h"  // the study data shared with the tests
#include "refdata/cache.h"
#include "util/allocator.h"

namespace {

using Json = nlohmann::ordered_json;

// The default configuration document, kept in memory.
class MemoryBackend : public refdata::Backend {
 public:
  util::Result<refdata::StoredText> LoadJSON() override { return refdata::StoredText{"{}", true}; }
  util::Status SaveJSON(std::string_view, const refdata::AuditNote&) override { return {}; }
};

std::string ComputeBody(size_t n) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> dist(10, 0.5);
  Json values = Json::array();
  for (size_t i = 0; i < n; ++i) values.push_back(dist(rng));
  Json body = {{"chartType", "XMR"}, {"values", values}, {"tolerances", {{"nominal", 10}, {"usl", 12}, {"lsl", 8}}}};
  return body.dump();
}

std::string Serve(const http::Handler& h, const std::string& body) {
  http::Request r = http::Request::Make("POST", "/api/x", body);
  http::BufferedResponse w;
  h(w, r);
  if (w.Status() != 200) std::abort();
  return w.Body();
}

void BM_ComputeEndpoint(benchmark::State& state) {
  const std::string body = ComputeBody(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string answer = Serve(api::ComputeHandler, body);
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_JSONRoundTrip(benchmark::State& state) {
  const std::string body = ComputeBody(static_cast<size_t>(state.range(0)));
  const Json answer = Json::parse(Serve(api::ComputeHandler, body));
  for (auto _ : state) {
    auto in = json::ReadFirst(body);
    auto out = json::Write(answer);
    benchmark::DoNotOptimize(in);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Both of the above, alternated within every iteration so that they share
// the machine's state (the shared machine's speed drifts between runs); the
// counters are the mean milliseconds of each and their ratio.
void BM_ComputeVsRoundTrip(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string body = ComputeBody(static_cast<size_t>(state.range(0)));
  const Json answer = Json::parse(Serve(api::ComputeHandler, body));
  Clock::duration endpoint{}, roundTrip{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::string served = Serve(api::ComputeHandler, body);
    benchmark::DoNotOptimize(served);
    auto t1 = Clock::now();
    {
      auto in = json::ReadFirst(body);
      auto out = json::Write(answer);
      benchmark::DoNotOptimize(in);
      benchmark::DoNotOptimize(out);
    }
    auto t2 = Clock::now();
    endpoint += t1 - t0;
    roundTrip += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double e = std::chrono::duration<double, std::milli>(endpoint).count() / n;
  const double j = std::chrono::duration<double, std::milli>(roundTrip).count() / n;
  state.counters["endpoint_ms"] = e;
  state.counters["json_ms"] = j;
  state.counters["ratio"] = e / j;
}

// The published 10 parts × 3 appraisers × 3 trials study, with a tolerance.
std::string GrrBody() {
  Json data = Json::array();
  for (const auto& part : msa_test::ReferenceStudy()) {
    Json ops = Json::array();
    for (const auto& trials : part) ops.push_back(trials);
    data.push_back(ops);
  }
  Json body = {{"method", "ANOVA"},
               {"data", data},
               {"usl", 2.5},
               {"lsl", -2.5},
               {"operatorNames", {"Иванов", "Петров", "Сидоров"}}};
  return body.dump();
}

void BM_GRRANOVAEndpoint(benchmark::State& state) {
  const std::string body = GrrBody();
  for (auto _ : state) {
    std::string answer = Serve(api::MSAHandler, body);
    benchmark::DoNotOptimize(answer);
  }
}

BENCHMARK(BM_ComputeEndpoint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONRoundTrip)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeVsRoundTrip)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GRRANOVAEndpoint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The program's own allocator settings (see util/allocator.h).
  util::TuneAllocator();
  if (!refdata::UseBackend(std::make_shared<MemoryBackend>()).ok()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
