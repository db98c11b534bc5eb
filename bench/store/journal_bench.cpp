// The protocol journal at plant scale: a journal of JOURNAL_BENCH_ROWS
// protocols (10^6 by default) with snapshots of about 3 KB, generated once
// into JOURNAL_BENCH_DB (default /tmp/kvarta-journal-<rows>.db) and reused
// by later runs. Prints the file's size per protocol, then times the
// journal's reads through the store.
//
// With JOURNAL_BENCH_PG (a connection string of an existing, empty or
// earlier filled database) the same journal lives on PostgreSQL instead and
// the same reads are timed through the PostgreSQL store.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "store/fold_case.h"
#ifdef KVARTA_POSTGRES
#include "store/pg/connection.h"
#endif
#include "store/sqlite.h"
#include "store/store.h"

namespace {

int64_t Rows() {
  const char* v = std::getenv("JOURNAL_BENCH_ROWS");
  return v ? std::atoll(v) : 1'000'000;
}

std::string DbPath() {
  const char* v = std::getenv("JOURNAL_BENCH_DB");
  return v ? v : "/tmp/kvarta-journal-" + std::to_string(Rows()) + ".db";
}

const char* kParts[] = {"Вал", "Втулка", "Корпус", "Фланец", "Шестерня", "Ось", "Крышка", "Кронштейн"};
const char* kParams[] = {"Диаметр", "Длина", "Шероховатость", "Биение", "Твёрдость", "Ширина паза"};
const char* kOperators[] = {"Иванов", "Петров", "Сидорова", "Кузнецов", "Смирнова", "Попов"};
const char* kStatuses[] = {"excellent", "acceptable", "warning", "critical"};

// A snapshot as the interface makes it: meta, 125 values, limits, indices.
std::string Snapshot(std::mt19937_64& rnd, const std::string& no, const std::string& part, const std::string& param) {
  std::normal_distribution<double> value(10.0, 0.05);
  std::string s = R"({"chartType":"XMR","meta":{"protocolNo":")" + no + R"(","part":")" + part + R"(","param":")" +
                  param + R"(","unit":"мм","workshop":"Ц1"},"values":[)";
  char buf[32];
  for (int i = 0; i < 125; ++i) {
    std::snprintf(buf, sizeof buf, "%s%.4f", i ? "," : "", value(rnd));
    s += buf;
  }
  s += R"(],"limits":{"cl":10.0012,"ucl":10.1503,"lcl":9.8521},"indices":{"cp":1.41,"cpk":1.33,"pp":1.38,)"
       R"("ppk":1.3},"conclusion":"Процесс статистически управляем и воспроизводим.","events":[]})";
  return s;
}

// One generated protocol of the file journal.
struct Row {
  std::string No, Snapshot, Param, Part, Operator, Batch, Status, Kind, Created;
};

Row MakeRow(std::mt19937_64& rnd, int64_t done, int64_t n) {
  // Ten years of protocols, about 270 a day, oldest first.
  const int64_t minute = done * (10 * 365 * 24 * 60) / n;
  const int64_t day = minute / (24 * 60);
  char created[64];
  std::snprintf(created, sizeof created, "%04lld-%02lld-%02lldT%02lld:%02lld:00Z",
                static_cast<long long>(2016 + day / 365), static_cast<long long>(1 + day % 365 / 31 % 12),
                static_cast<long long>(1 + day % 365 % 28), static_cast<long long>(minute / 60 % 24),
                static_cast<long long>(minute % 60));
  const bool msa = done % 10 == 0;
  Row r;
  r.No = std::string(msa ? "MSA" : "SPC") + "-Ц1-" + std::to_string(done + 1);
  r.Part = kParts[rnd() % 8];
  r.Param = kParams[rnd() % 6];
  r.Snapshot = Snapshot(rnd, r.No, r.Part, r.Param);
  r.Operator = kOperators[rnd() % 6];
  r.Batch = "П-" + std::to_string(rnd() % 5000);
  r.Status = kStatuses[rnd() % 4];
  r.Kind = msa ? "MSA" : "SPC";
  r.Created = created;
  return r;
}

void Generate(const std::string& path, int64_t n) {
  std::fprintf(stderr, "journal_bench: generating %lld protocols into %s …\n", static_cast<long long>(n), path.c_str());
  { auto s = store::Store::Open(path); }  // the schema
  auto c = store::sqlite::Connection::Open(path, store::sqlite::OpenMode::ReadWriteCreate);
  if (!c || !store::DefineFoldCase(*c) || !c->Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF;"))
    std::abort();
  std::mt19937_64 rnd(42);
  const int64_t batch = 10'000;
  for (int64_t done = 0; done < n;) {
    if (!c->Exec("BEGIN")) std::abort();
    auto st = c->Prepare(
        "INSERT INTO protocols (protocol_no, snapshot_json, param_name, part_name, operator, batch_no, status, kind, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st) std::abort();
    for (int64_t i = 0; i < batch && done < n; ++i, ++done) {
      const Row r = MakeRow(rnd, done, n);
      st->BindAll(r.No, r.Snapshot, r.Param, r.Part, r.Operator, r.Batch, r.Status, r.Kind, r.Created);
      if (!st->Run()) std::abort();
      st->Reset();
    }
    if (!c->Exec("COMMIT")) std::abort();
  }
  (void)c->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

#ifdef KVARTA_POSTGRES
// Fills an empty PostgreSQL journal with n protocols of the same shape (ten
// years, one in ten MSA, the same parts, parameters, operators and batches,
// snapshots of about 3 KB) in the server itself, and their search rows
// folded as the store folds them (ICU lower case; the texts are Cyrillic and
// Latin letters, digits and dashes, where it equals the program's folding).
void GeneratePg(const std::string& url, int64_t n) {
  { auto s = store::Store::Open(url); }  // the schema
  auto c = store::pg::Connection::Open(url);
  if (!c) std::abort();
  auto have = c->Query("SELECT count(*) FROM protocols");
  if (!have) std::abort();
  if (*have->Get<int64_t>(0, 0) >= n) return;
  std::fprintf(stderr, "journal_bench: generating %lld protocols into PostgreSQL …\n", static_cast<long long>(n));
  std::mt19937_64 rnd(42);
  std::string values;  // one set of 125 values, for the size of the snapshots
  std::normal_distribution<double> value(10.0, 0.05);
  char buf[32];
  for (int i = 0; i < 125; ++i) {
    std::snprintf(buf, sizeof buf, "%s%.4f", i ? "," : "", value(rnd));
    values += buf;
  }
  const std::string sql = R"(
    INSERT INTO protocols (protocol_no, snapshot_json, param_name, part_name, operator, batch_no, status, kind, created_at)
    SELECT no, '{"chartType":"XMR","meta":{"protocolNo":"' || no || '","part":"' || part || '","param":"' || param ||
           '","unit":"мм","workshop":"Ц1"},"values":[)" +
                          values + R"(],"limits":{"cl":10.0012,"ucl":10.1503,"lcl":9.8521},' ||
           '"indices":{"cp":1.41,"cpk":1.33,"pp":1.38,"ppk":1.3},"conclusion":"Процесс статистически управляем и воспроизводим.","events":[]}',
           param, part, operator, batch, status, kind, created
    FROM (SELECT i,
            CASE WHEN i % 10 = 0 THEN 'MSA' ELSE 'SPC' END || '-Ц1-' || (i + 1) AS no,
            CASE WHEN i % 10 = 0 THEN 'MSA' ELSE 'SPC' END AS kind,
            (ARRAY['Вал','Втулка','Корпус','Фланец','Шестерня','Ось','Крышка','Кронштейн'])[(1 + (i * 7919) % 8)::int] AS part,
            (ARRAY['Диаметр','Длина','Шероховатость','Биение','Твёрдость','Ширина паза'])[(1 + (i * 104729) % 6)::int] AS param,
            (ARRAY['Иванов','Петров','Сидорова','Кузнецов','Смирнова','Попов'])[(1 + (i * 15485863) % 6)::int] AS operator,
            'П-' || ((i * 32452843) % 5000) AS batch,
            (ARRAY['excellent','acceptable','warning','critical'])[(1 + (i * 49979687) % 4)::int] AS status,
            to_char(2016 + d / 365, 'FM0000') || '-' || to_char(1 + d % 365 / 31 % 12, 'FM00') || '-' ||
              to_char(1 + d % 365 % 28, 'FM00') || 'T' || to_char(m / 60 % 24, 'FM00') || ':' ||
              to_char(m % 60, 'FM00') || ':00Z' AS created
          FROM (SELECT i, m, m / 1440 AS d FROM (SELECT i, i * 5256000 / $1 AS m
                FROM generate_series(0::bigint, $1 - 1) AS i) t) u) g
    ORDER BY i;
  )";
  if (auto ran = c->QueryValues(sql, n); !ran) {
    std::fprintf(stderr, "%s\n", ran.error().message().c_str());
    std::abort();
  }
  if (auto ran = c->ExecScript(
          "INSERT INTO protocol_search (protocol_id, created_at, kind, protocol_no, param_name, part_name, operator, "
          "batch_no) SELECT id, created_at, kind, lower(protocol_no COLLATE \"und-x-icu\"), lower(param_name COLLATE "
          "\"und-x-icu\"), lower(part_name COLLATE \"und-x-icu\"), lower(operator COLLATE \"und-x-icu\"), "
          "lower(batch_no COLLATE \"und-x-icu\") FROM protocols");
      !ran) {
    std::fprintf(stderr, "%s\n", ran.error().message().c_str());
    std::abort();
  }
  // One statement each: VACUUM runs outside a transaction.
  for (const char* vacuum : {"VACUUM ANALYZE protocols", "VACUUM ANALYZE protocol_search"}) (void)c->ExecScript(vacuum);
}
#endif

store::Store& Journal() {
  static std::unique_ptr<store::Store> s = [] {
#ifdef KVARTA_POSTGRES
    if (const char* url = std::getenv("JOURNAL_BENCH_PG")) {
      GeneratePg(url, Rows());
      auto opened = store::Store::Open(url);
      if (!opened) std::abort();
      std::fprintf(stderr, "journal_bench: PostgreSQL, %lld protocols\n", static_cast<long long>(Rows()));
      return std::move(*opened);
    }
#endif
    const std::string path = DbPath();
    if (!std::filesystem::exists(path)) Generate(path, Rows());
    auto opened = store::Store::Open(path);
    if (!opened) std::abort();
    const auto size = std::filesystem::file_size(path);
    std::fprintf(stderr, "journal_bench: %s, %.0f bytes per protocol\n", path.c_str(),
                 static_cast<double>(size) / static_cast<double>(Rows()));
    return std::move(*opened);
  }();
  return *s;
}

template <class F>
void Run(benchmark::State& state, F&& f) {
  store::Store& s = Journal();
  for (auto _ : state) {
    auto r = f(s);
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_ListUnfiltered(benchmark::State& state) {
  Run(state, [](store::Store& s) { return s.ListProtocols("", "", "", "", 0); });
}
void BM_ListKindAndMonth(benchmark::State& state) {
  Run(state, [](store::Store& s) { return s.ListProtocols("", "2020-03-01", "2020-03-31", "MSA", 0); });
}
void BM_SearchFewMatches(benchmark::State& state) {
  // One number: "spc-ц1-77777" matches SPC-Ц1-77777 and the ten with a digit after it.
  Run(state, [](store::Store& s) { return s.ListProtocols("spc-ц1-77777", "", "", "", 0); });
}
void BM_SearchNoMatch(benchmark::State& state) {
  Run(state, [](store::Store& s) { return s.ListProtocols("ничего такого", "", "", "", 0); });
}
void BM_GetByID(benchmark::State& state) {
  Run(state, [](store::Store& s) { return s.GetProtocol(Rows() / 2); });
}
void BM_SummaryWholeJournal(benchmark::State& state) {
  Run(state, [](store::Store& s) { return s.SummarizeProtocols("", "", ""); });
}

BENCHMARK(BM_ListUnfiltered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListKindAndMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFewMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetByID)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryWholeJournal)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
