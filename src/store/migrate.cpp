#include "store/migrate.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "store/audit_chain.h"
#include "util/format.h"

namespace store {

util::Result<int64_t> MigrationVersionOf(std::string_view name) {
  std::string_view digits = name.substr(0, name.find('_'));
  if (digits.empty()) return util::Errorf("пустой номер в %q", name);
  int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return util::Errorf("%q не является десятичным числом", digits);
    int d = c - '0';
    if (v > (std::numeric_limits<int64_t>::max() - d) / 10) return util::Errorf("число %q слишком велико", digits);
    v = v * 10 + d;
  }
  return v;
}

namespace {

util::Result<bool> IsApplied(sqlite::Connection& conn, int64_t version) {
  auto st = conn.Prepare("SELECT COUNT(*) FROM schema_migrations WHERE version = ?");
  if (!st) return st.error();
  st->Bind(1, version);
  auto step = st->Next();
  if (!step) return step.error();
  return st->Column<int64_t>(0) > 0;
}

util::Status RecordVersion(sqlite::Connection& conn, int64_t version) {
  auto st = conn.Prepare("INSERT INTO schema_migrations(version) VALUES (?)");
  if (!st) return st.error();
  return st->Bind(1, version).Run();
}

// The line that splits a script around a step of the program (see migrate.h).
constexpr std::string_view kStepMarker = "-- program-step: ";

struct ProgramStep {
  std::string_view Name;
  util::Status (*Run)(sqlite::Connection&);
};

// The steps scripts may name.
constexpr ProgramStep kProgramSteps[] = {
    {"chain-audit-log", detail::ChainExistingAudit},
};

// The script's SQL before and after its step line, and the step's name ("" when none).
struct ScriptParts {
  std::string_view Before, Step, After;
};

ScriptParts SplitScript(std::string_view script) {
  size_t at = 0;
  while (at < script.size()) {
    const size_t end = std::min(script.find('\n', at), script.size());
    std::string_view line = script.substr(at, end - at);
    if (line.starts_with(kStepMarker)) {
      std::string_view name = line.substr(kStepMarker.size());
      while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.remove_suffix(1);
      return {script.substr(0, at), name, script.substr(std::min(end + 1, script.size()))};
    }
    at = end + 1;
  }
  return {script, "", ""};
}

util::Status RunScript(sqlite::Connection& conn, std::string_view name, std::string_view script) {
  const ScriptParts parts = SplitScript(script);
  if (auto s = conn.Exec(parts.Before); !s) return util::Errorf("миграция %s: %w", name, s.error());
  if (parts.Step.empty()) return {};
  auto step = std::find_if(std::begin(kProgramSteps), std::end(kProgramSteps),
                           [&](const ProgramStep& p) { return p.Name == parts.Step; });
  if (step == std::end(kProgramSteps))
    return util::Errorf("миграция %s: неизвестный шаг программы %q", name, parts.Step);
  if (auto s = step->Run(conn); !s)
    return util::Errorf("миграция %s: шаг программы %s: %w", name, parts.Step, s.error());
  if (auto s = conn.Exec(parts.After); !s) return util::Errorf("миграция %s: %w", name, s.error());
  return {};
}

util::Status ApplyOne(sqlite::Connection& conn, std::string_view name, std::string_view script, int64_t version) {
  auto tx = sqlite::Transaction::Begin(conn);
  if (!tx) return tx.error();
  // Leaving early destroys the guard, which rolls the transaction back.
  if (auto s = RunScript(conn, name, script); !s) return s;
  if (auto s = RecordVersion(conn, version); !s) return util::Errorf("миграция %s (журнал): %w", name, s.error());
  if (auto s = tx->Commit(); !s) return util::Errorf("миграция %s (commit): %w", name, s.error());
  return {};
}

}  // namespace

util::Status Migrate(sqlite::Connection& conn, util::EmbeddedFiles files) {
  if (auto s = conn.Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)"); !s) {
    return util::Errorf("schema_migrations: %w", s.error());
  }
  std::vector<util::EmbeddedFile> sorted(files.begin(), files.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const util::EmbeddedFile& a, const util::EmbeddedFile& b) { return a.Path < b.Path; });

  for (const util::EmbeddedFile& f : sorted) {
    auto version = MigrationVersionOf(f.Path);
    if (!version) return util::Errorf("миграция %s: имя должно начинаться с номера: %w", f.Path, version.error());
    auto applied = IsApplied(conn, *version);
    if (!applied) return applied.error();
    if (*applied) continue;
    if (auto s = ApplyOne(conn, f.Path, f.Data, *version); !s) return s;
  }
  return {};
}

}  // namespace store
