// The audit trail's hash chain: what appending a record costs with the chain
// (next position under BEGIN IMMEDIATE, the head read, one SHA-256) against
// the plain insert of before, and how long checking a chain of
// AUDIT_BENCH_ROWS records (10^6 by default) takes. The long chain is
// generated once into AUDIT_BENCH_DB (default /tmp/kvarta-audit-<rows>.db)
// and reused by later runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/audit_chain.h"
#include "store/sqlite.h"
#include "store/store.h"

namespace {

int64_t rows() {
  const char* v = std::getenv("AUDIT_BENCH_ROWS");
  return v ? std::atoll(v) : 1'000'000;
}

std::string chainPath() {
  const char* v = std::getenv("AUDIT_BENCH_DB");
  return v ? v : "/tmp/kvarta-audit-" + std::to_string(rows()) + ".db";
}

const store::AuditEntry kEntry{0,
                               "",
                               "Иванов И. И.",
                               "update",
                               "characteristic",
                               42,
                               "Диаметр: USL: 10.5 → 10.6",
                               R"({"usl":[10.5,10.6]})",
                               "уточнён чертёж"};

// A fresh database for the append benchmarks.
std::unique_ptr<store::Store> freshStore(const std::string& name) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  auto s = store::Store::Open(path);
  if (!s) std::abort();
  return std::move(*s);
}

// Today's record before the chain: one insert in its own transaction.
void BM_AppendPlain(benchmark::State& state) {
  auto s = freshStore("kvarta-audit-plain.db");
  auto c = store::sqlite::Connection::Open(s->Path(), store::sqlite::OpenMode::ReadWriteCreate);
  if (!c || !c->Exec("PRAGMA busy_timeout = 5000")) std::abort();
  for (auto _ : state) {
    if (!c->Exec("BEGIN")) std::abort();
    auto st = c->Prepare("INSERT INTO audit_log (actor, action, entity, entity_id, details) VALUES (?, ?, ?, ?, ?)");
    if (!st || !st->BindAll(kEntry.Actor, kEntry.Action, kEntry.Entity, kEntry.EntityID, kEntry.Details).Run())
      std::abort();
    if (!c->Exec("COMMIT")) std::abort();
  }
}
BENCHMARK(BM_AppendPlain)->Unit(benchmark::kMicrosecond);

// A chained record through the store, as every audited change writes it.
void BM_AppendChained(benchmark::State& state) {
  auto s = freshStore("kvarta-audit-chained.db");
  for (auto _ : state)
    if (!s->AddAudit(kEntry)) std::abort();
}
BENCHMARK(BM_AppendChained)->Unit(benchmark::kMicrosecond);

void generate(const std::string& path, int64_t n) {
  std::fprintf(stderr, "audit_bench: chaining %lld records into %s …\n", static_cast<long long>(n), path.c_str());
  { auto s = store::Store::Open(path); }  // the schema
  auto c = store::sqlite::Connection::Open(path, store::sqlite::OpenMode::ReadWriteCreate);
  if (!c || !c->Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF;")) std::abort();
  const int64_t batch = 10'000;
  for (int64_t done = 0; done < n;) {
    if (!c->Exec("BEGIN IMMEDIATE")) std::abort();
    for (int64_t i = 0; i < batch && done < n; ++i, ++done)
      if (!store::detail::AppendChained(*c, kEntry)) std::abort();
    if (!c->Exec("COMMIT")) std::abort();
  }
}

// The whole chain recomputed, as GET /api/audit/verify does.
void BM_VerifyChain(benchmark::State& state) {
  const std::string path = chainPath();
  if (!std::filesystem::exists(path)) generate(path, rows());
  auto s = store::Store::Open(path);
  if (!s) std::abort();
  for (auto _ : state) {
    auto v = (*s)->VerifyAuditChain();
    if (!v || v->FirstBroken) std::abort();
    state.counters["records"] = static_cast<double>(v->Checked);
  }
}
BENCHMARK(BM_VerifyChain)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
