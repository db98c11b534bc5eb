// The SPC protocol workbook through its whole route, in-process: body read,
// decoding, the chart's analysis, the workbook with two pictures of about
// 200 KB each, serialisation and the answer, for 10^3, 10^4 and 10^5 values.
//
//   report_bench                 Google Benchmark timings
//   report_bench --peak N        one request of N values in this process:
//                                the finished file's size and the peak
//                                resident memory the request added
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "api/report.h"
#include "http/message.h"
#include "refdata/cache.h"
#include "util/allocator.h"
#include "util/base64.h"

namespace {

using Json = nlohmann::ordered_json;

class MemoryBackend : public refdata::Backend {
 public:
  util::Result<refdata::StoredText> LoadJSON() override { return refdata::StoredText{"{}", true}; }
  util::Status SaveJSON(std::string_view, const refdata::AuditNote&) override { return {}; }
};

void Chunk(std::string& out, const std::string& type, const std::string& data) {
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
  };
  be32(static_cast<uint32_t>(data.size()));
  out += type + data;
  const std::string body = type + data;
  be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A PNG of random pixels (it does not compress): 256 × 256 RGB, about 197 KB.
std::string NoisePNG(unsigned seed) {
  constexpr uint32_t kSide = 256;
  std::mt19937 rng(seed);
  std::string raw;
  for (uint32_t y = 0; y < kSide; ++y) {
    raw += '\0';
    for (uint32_t x = 0; x < kSide * 3; ++x) raw += static_cast<char>(rng() & 0xFF);
  }
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  packed.resize(size);
  std::string ihdr;
  for (uint32_t v : {kSide, kSide})
    for (int s = 24; s >= 0; s -= 8) ihdr += static_cast<char>((v >> s) & 0xFF);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  std::string out = "\x89PNG\r\n\x1a\n";
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", "");
  return out;
}

std::string RequestBody(size_t n) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> dist(10, 0.5);
  Json values = Json::array();
  for (size_t i = 0; i < n; ++i) values.push_back(dist(rng));
  Json body = {{"meta", {{"protocolNo", "SPC-Цех 1-2024-05-001"}, {"date", "31.05.2024"}, {"operator", "Контролёр 1"}}},
               {"paramName", "Диаметр"},
               {"chartType", "XMR"},
               {"values", values},
               {"tolerances", {{"nominal", 10}, {"usl", 12}, {"lsl", 8}}},
               {"chartPng", "data:image/png;base64," + util::Base64Encode(NoisePNG(1))},
               {"histPng", "data:image/png;base64," + util::Base64Encode(NoisePNG(2))}};
  return body.dump();
}

size_t Serve(const std::string& body) {
  http::Request r = http::Request::Make("POST", "/api/report/xlsx", body);
  http::BufferedResponse w;
  api::XLSXHandler(w, r);
  if (w.Status() != 200) std::abort();
  return w.Body().size();
}

void BM_SPCWorkbookRoute(benchmark::State& state) {
  const std::string body = RequestBody(static_cast<size_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) bytes = Serve(body);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["file_KB"] = static_cast<double>(bytes) / 1024;
  state.counters["body_KB"] = static_cast<double>(body.size()) / 1024;
}
BENCHMARK(BM_SPCWorkbookRoute)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

long StatusKB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

int Peak(size_t n) {
  const std::string body = RequestBody(n);
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
  const long before = StatusKB("VmHWM:");
  const size_t file = Serve(body);
  const long after = StatusKB("VmHWM:");
  std::printf(
      "values %zu: body %.0f KB, file %.0f KB, peak RSS %ld KB → %ld KB (+%ld KB); limit 4×file+30 MB = %.0f KB\n", n,
      body.size() / 1024.0, file / 1024.0, before, after, after - before, 4 * file / 1024.0 + 30 * 1024);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  util::TuneAllocator();
  (void)refdata::UseBackend(std::make_shared<MemoryBackend>());
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) return Peak(std::strtoul(argv[2], nullptr, 10));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
