#include "store/migrate.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "store/audit_chain.h"
#include "util/format.h"

namespace store {

namespace {

// The number before the first underscore of a migration name; leading zeros
// are allowed, signs are not.
util::Result<int64_t> versionOf(std::string_view name) {
  std::string_view digits = name.substr(0, name.find('_'));
  if (digits.empty()) return util::errorf("пустой номер в %q", name);
  int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return util::errorf("%q не является десятичным числом", digits);
    int d = c - '0';
    if (v > (std::numeric_limits<int64_t>::max() - d) / 10) return util::errorf("число %q слишком велико", digits);
    v = v * 10 + d;
  }
  return v;
}

util::Result<bool> isApplied(sqlite::Connection& conn, int64_t version) {
  auto st = conn.prepare("SELECT COUNT(*) FROM schema_migrations WHERE version = ?");
  if (!st) return st.error();
  st->bind(1, version);
  auto step = st->step();
  if (!step) return step.error();
  return st->column<int64_t>(0) > 0;
}

util::Status recordVersion(sqlite::Connection& conn, int64_t version) {
  auto st = conn.prepare("INSERT INTO schema_migrations(version) VALUES (?)");
  if (!st) return st.error();
  return st->bind(1, version).run();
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
  if (auto s = conn.exec(parts.Before); !s) return util::errorf("миграция %s: %w", name, s.error());
  if (parts.Step.empty()) return {};
  auto step = std::find_if(std::begin(kProgramSteps), std::end(kProgramSteps),
                           [&](const ProgramStep& p) { return p.Name == parts.Step; });
  if (step == std::end(kProgramSteps))
    return util::errorf("миграция %s: неизвестный шаг программы %q", name, parts.Step);
  if (auto s = step->Run(conn); !s)
    return util::errorf("миграция %s: шаг программы %s: %w", name, parts.Step, s.error());
  if (auto s = conn.exec(parts.After); !s) return util::errorf("миграция %s: %w", name, s.error());
  return {};
}

util::Status applyOne(sqlite::Connection& conn, std::string_view name, std::string_view script, int64_t version) {
  auto tx = sqlite::Transaction::begin(conn);
  if (!tx) return tx.error();
  // Leaving early destroys the guard, which rolls the transaction back.
  if (auto s = RunScript(conn, name, script); !s) return s;
  if (auto s = recordVersion(conn, version); !s) return util::errorf("миграция %s (журнал): %w", name, s.error());
  if (auto s = tx->commit(); !s) return util::errorf("миграция %s (commit): %w", name, s.error());
  return {};
}

}  // namespace

util::Status migrate(sqlite::Connection& conn, util::EmbeddedFiles files) {
  if (auto s = conn.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)"); !s) {
    return util::errorf("schema_migrations: %w", s.error());
  }
  std::vector<util::EmbeddedFile> sorted(files.begin(), files.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const util::EmbeddedFile& a, const util::EmbeddedFile& b) { return a.path < b.path; });

  for (const util::EmbeddedFile& f : sorted) {
    auto version = versionOf(f.path);
    if (!version) return util::errorf("миграция %s: имя должно начинаться с номера: %w", f.path, version.error());
    auto applied = isApplied(conn, *version);
    if (!applied) return applied.error();
    if (*applied) continue;
    if (auto s = applyOne(conn, f.path, f.data, *version); !s) return s;
  }
  return {};
}

}  // namespace store
