// The AQDEF import in-process: a .dfq file of 100 characteristics × 1 000
// values (compact value lines) previewed and applied into a new operation of
// a store on a temporary file, as the two endpoints do it (form read, file
// read, matching, preview answer; the transaction with 100 new
// characteristics and their drafts).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "api/aqdef.h"
#include "http/message.h"
#include "store/store.h"

namespace {

constexpr int kCharacteristics = 100;
constexpr int kValues = 1000;

std::string File() {
  std::string text = "K0100 " + std::to_string(kCharacteristics) + "\nK1001 Б-1\nK1002 Бенч\n";
  for (int i = 1; i <= kCharacteristics; ++i) {
    const std::string n = std::to_string(i);
    text += "K2001/" + n + " " + n + "\nK2002/" + n + " Размер " + n + "\nK2101/" + n + " 10\nK2110/" + n +
            " 9,5\nK2111/" + n + " 10,5\n";
  }
  std::mt19937 rng(7);
  std::normal_distribution<double> dist(10, 0.1);
  char buf[32];
  for (int v = 0; v < kValues; ++v) {
    for (int i = 0; i < kCharacteristics; ++i) {
      snprintf(buf, sizeof buf, "%.3f", dist(rng));
      text += buf;
      text +=
          "\x14"
          "0\x14"
          "12.08.2026/15:23:45";
      text += i + 1 < kCharacteristics ? '\x0F' : '\n';
    }
  }
  return text;
}

std::string Form(int64_t operationID, const std::string& file) {
  return "--XyZ\r\nContent-Disposition: form-data; name=\"operationId\"\r\n\r\n" + std::to_string(operationID) +
         "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"bench.dfq\"\r\n\r\n" + file +
         "\r\n--XyZ--\r\n";
}

void BM_AqdefImport(benchmark::State& state) {
  char dir[] = "/tmp/aqdef-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) std::abort();
  auto opened = store::Store::Open(std::string(dir) + "/spc.db");
  if (!opened) std::abort();
  store::Store& db = **opened;
  auto product = db.CreateProduct({0, "Бенч", "Б-1", true});
  if (!product) std::abort();
  auto group = std::make_shared<api::Aqdef>(db);
  const std::string file = File();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto operation = db.CreateOperation({0, product->ID, "Операция " + std::to_string(++n), "", true});
    if (!operation) std::abort();
    std::string form = Form(operation->ID, file);
    state.ResumeTiming();

    http::Request preview = http::Request::Make("POST", "/api/import/aqdef/preview", std::move(form));
    preview.HeaderFields.Add("Content-Type", "multipart/form-data; boundary=XyZ");
    http::BufferedResponse w;
    group->Preview(w, preview);
    if (w.Status() != 200) std::abort();
    const std::string id = nlohmann::json::parse(w.Body())["previewId"];
    http::Request apply = http::Request::Make("POST", "/api/import/aqdef/apply",
                                              nlohmann::json{{"previewId", id}}.dump());
    http::BufferedResponse applied;
    group->Apply(applied, apply);
    if (applied.Status() != 200) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * kCharacteristics * kValues);
  (void)db.Close();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AqdefImport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
