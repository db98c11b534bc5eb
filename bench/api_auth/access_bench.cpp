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
    dir = mkdtemp(tmpl);
    db = std::move(store::Store::Open(dir + "/spc.db").value());
    (void)db->CreateUser({0, "Администратор", "admin", true});
    engineer = db->CreateUser({0, "Инженер", "engineer", true}).value().ID;
    const std::string hash = auth::HashSecret(kSecret).value();
    for (int i = 0; i < kBurst; ++i) {
      const int64_t id = db->CreateUser({0, "Контролёр " + std::to_string(i), "controller", true}).value().ID;
      (void)db->SetUserSecret(id, hash);
      controllers.push_back(id);
    }
    // Other people's live sessions, as on a working shift.
    for (int i = 0; i < 50; ++i)
      (void)db->CreateAuthSession(auth::NewToken().value(), engineer, std::time(nullptr) + 3600);
    engineerToken = auth::NewToken().value();
    (void)db->CreateAuthSession(engineerToken, engineer, std::time(nullptr) + 3600);
    app = std::make_unique<app::Application>(*db, std::make_shared<const http::FileTree>(util::EmbeddedFiles{}));
    handler = app->handler();
    std::make_shared<api::Catalog>(*db)->registerRoutes(catalog);
    guarded = api::AuthMiddleware::handler(std::make_shared<api::AuthMiddleware>(*db, catalog));
    for (int i = 0; i < 20; ++i)
      (void)db->CreateProduct({0, "Изделие " + std::to_string(i), "Ч-" + std::to_string(i), true});
  }
  ~World() {
    app.reset();
    (void)db->Close();
    std::filesystem::remove_all(dir);
  }

  int call(http::Request& r) const {
    http::BufferedResponse w;
    handler(w, r);
    return w.status();
  }

  std::string dir;
  std::unique_ptr<store::Store> db;
  std::unique_ptr<app::Application> app;
  http::Handler handler;
  api::Routes catalog;    // the catalogue endpoints alone
  http::Handler guarded;  // the same behind the access layer
  int64_t engineer = 0;
  std::string engineerToken;
  std::vector<int64_t> controllers;
};

World& world() {
  static World w;
  return w;
}

http::Request loginRequest(int64_t userID) {
  return http::Request::make("POST", "/api/auth/login",
                             "{\"userId\":" + std::to_string(userID) + ",\"secret\":\"" + kSecret + "\"}");
}

// Peak resident memory of the process (VmHWM), in bytes.
double peakRSS() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  return 0;
}

// Starts a new peak-memory measurement from the current resident size.
void resetPeakRSS() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_SignIn(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    http::Request r = loginRequest(w.controllers[0]);
    if (w.call(r) != 200) state.SkipWithError("sign-in failed");
  }
}
BENCHMARK(BM_SignIn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SignInBurst(benchmark::State& state) {
  World& w = world();
  double peak = 0;
  for (auto _ : state) {
    resetPeakRSS();
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kBurst; ++i)
      threads.emplace_back([&w, &failed, id = w.controllers[i]] {
        http::Request r = loginRequest(id);
        if (w.call(r) != 200) failed++;
      });
    for (auto& t : threads) t.join();
    if (failed > 0) state.SkipWithError("a sign-in of the burst failed");
    peak = std::max(peak, peakRSS());
  }
  state.counters["peak_RSS_MB"] = peak / 1e6;
}
BENCHMARK(BM_SignInBurst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// GET /api/products (20 products) by a signed-in engineer, behind the
// access layer...
void BM_GuardedRoute(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    http::Request r = http::Request::make("GET", "/api/products");
    r.headers.add("Cookie", "spc_session=" + w.engineerToken);
    http::BufferedResponse out;
    w.guarded(out, r);
    if (out.status() != 200) state.SkipWithError("guarded request refused");
  }
}
BENCHMARK(BM_GuardedRoute)->Unit(benchmark::kMicrosecond);

// ...and the same request to the endpoint itself, without it.
void BM_EndpointOnly(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    http::Request r = http::Request::make("GET", "/api/products");
    r.headers.add("Cookie", "spc_session=" + w.engineerToken);
    http::BufferedResponse out;
    w.catalog.serve(out, r);
    if (out.status() != 200) state.SkipWithError("endpoint failed");
  }
}
BENCHMARK(BM_EndpointOnly)->Unit(benchmark::kMicrosecond);

// The session resolution alone: one store lookup with the clean-up of
// expired sessions.
void BM_SessionLookup(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    auto u = w.db->SessionUser(w.engineerToken);
    if (!u) state.SkipWithError("no session");
    benchmark::DoNotOptimize(u);
  }
}
BENCHMARK(BM_SessionLookup)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
