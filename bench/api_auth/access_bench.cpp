// The access layer's costs: one sign-in end to end, a burst of concurrent
// sign-ins with the process's peak memory, and the per-request cost of
// resolving a session on a guarded route.
//
// Everything runs in-process through the application's one request handler
// on a temporary database file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/authz.h"
#include "api/catalog.h"
#include "app/application.h"
#include "auth/random.h"
#include "auth/secret.h"
#include "http/message.h"
#include "http/router.h"
#include "http/static_files.h"
#include "store/store.h"

namespace {

constexpr const char* kSecret = "  4815  ";
constexpr int kBurst = 20;

// A database with an administrator, an engineer with a live session and
// kBurst controllers sharing one real secret; removed at exit.
struct World {
  World() {
    char tmpl[] = "/tmp/kvarta-access-bench-XXXXXX";
    Dir = mkdtemp(tmpl);
    Db = std::move(store::Store::Open(Dir + "/spc.db").value());
    (void)Db->CreateUser({0, "Администратор", "admin", true});
    Engineer = Db->CreateUser({0, "Инженер", "engineer", true}).value().ID;
    const std::string hash = auth::HashSecret(kSecret).value();
    for (int i = 0; i < kBurst; ++i) {
      const int64_t id = Db->CreateUser({0, "Контролёр " + std::to_string(i), "controller", true}).value().ID;
      (void)Db->SetUserSecret(id, hash);
      Controllers.push_back(id);
    }
    // Other people's live sessions, as on a working shift.
    for (int i = 0; i < 50; ++i)
      (void)Db->CreateAuthSession(auth::NewToken().value(), Engineer, std::time(nullptr) + 3600);
    EngineerToken = auth::NewToken().value();
    (void)Db->CreateAuthSession(EngineerToken, Engineer, std::time(nullptr) + 3600);
    App = std::make_unique<app::Application>(*Db, std::make_shared<const http::FileTree>(util::EmbeddedFiles{}));
    OnRequest = App->AsHandler();
    std::make_shared<api::Catalog>(*Db)->RegisterRoutes(Catalog);
    Guarded = api::AuthMiddleware::Handler(std::make_shared<api::AuthMiddleware>(*Db, Catalog));
    for (int i = 0; i < 20; ++i)
      (void)Db->CreateProduct({0, "Изделие " + std::to_string(i), "Ч-" + std::to_string(i), true});
  }
  ~World() {
    App.reset();
    (void)Db->Close();
    std::filesystem::remove_all(Dir);
  }

  int Call(http::Request& r) const {
    http::BufferedResponse w;
    OnRequest(w, r);
    return w.Status();
  }

  std::string Dir;
  std::unique_ptr<store::Store> Db;
  std::unique_ptr<app::Application> App;
  http::Handler OnRequest;
  api::Routes Catalog;    // the catalogue endpoints alone
  http::Handler Guarded;  // the same behind the access layer
  int64_t Engineer = 0;
  std::string EngineerToken;
  std::vector<int64_t> Controllers;
};

World& TheWorld() {
  static World w;
  return w;
}

http::Request LoginRequest(int64_t userID) {
  return http::Request::Make("POST", "/api/auth/login",
                             "{\"userId\":" + std::to_string(userID) + ",\"secret\":\"" + kSecret + "\"}");
}

// Peak resident memory of the process (VmHWM), in bytes.
double PeakRSS() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  return 0;
}

// Starts a new peak-memory measurement from the current resident size.
void ResetPeakRSS() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_SignIn(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    http::Request r = LoginRequest(w.Controllers[0]);
    if (w.Call(r) != 200) state.SkipWithError("sign-in failed");
  }
}
BENCHMARK(BM_SignIn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SignInBurst(benchmark::State& state) {
  World& w = TheWorld();
  double peak = 0;
  for (auto _ : state) {
    ResetPeakRSS();
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kBurst; ++i)
      threads.emplace_back([&w, &failed, id = w.Controllers[i]] {
        http::Request r = LoginRequest(id);
        if (w.Call(r) != 200) failed++;
      });
    for (auto& t : threads) t.join();
    if (failed > 0) state.SkipWithError("a sign-in of the burst failed");
    peak = std::max(peak, PeakRSS());
  }
  state.counters["peak_RSS_MB"] = peak / 1e6;
}
BENCHMARK(BM_SignInBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// GET /api/products (20 products) by a signed-in engineer, behind the
// access layer...
void BM_GuardedRoute(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    http::Request r = http::Request::Make("GET", "/api/products");
    r.HeaderFields.Add("Cookie", "spc_session=" + w.EngineerToken);
    http::BufferedResponse out;
    w.Guarded(out, r);
    if (out.Status() != 200) state.SkipWithError("guarded request refused");
  }
}
BENCHMARK(BM_GuardedRoute)->Unit(benchmark::kMicrosecond);

// ...and the same request to the endpoint itself, without it.
void BM_EndpointOnly(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    http::Request r = http::Request::Make("GET", "/api/products");
    r.HeaderFields.Add("Cookie", "spc_session=" + w.EngineerToken);
    http::BufferedResponse out;
    w.Catalog.Serve(out, r);
    if (out.Status() != 200) state.SkipWithError("endpoint failed");
  }
}
BENCHMARK(BM_EndpointOnly)->Unit(benchmark::kMicrosecond);

// The session resolution alone: one store lookup with the clean-up of
// expired sessions.
void BM_SessionLookup(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    auto u = w.Db->SessionUser(w.EngineerToken);
    if (!u) state.SkipWithError("no session");
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_SessionLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
