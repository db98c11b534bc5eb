/*
 * Migrate first turns the embedded files into scripts, each with the version read from its name,
 * and sorts them by name before touching the database. It then takes a session-level advisory lock
 * and, under it, MigrateLocked creates the journal table and compares the highest recorded version
 * with the highest known one. It then runs every newer script through ApplyOne, each in its own
 * transaction. The unlock is attempted whether or not the work failed. SchemaVersion reads the
 * same journal through HighestRecorded.
 */
#include "store/pg/migrate.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

#include "store/migrate.h"
#include "store/pg/locks.h"
#include "util/format.h"

namespace store::pg {

namespace {

// Used when the journal records a version above every script, for example recorded 16 against
// scripts up to 15; nothing is applied then.
constexpr std::string_view kNewerSchemaFormat =
    "схема базы данных новее программы: версия %d, программа знает до %d — обновите программу";

// A script's file name, its SQL text and the version taken from the name's leading number.
struct Script {
  std::string_view Name, SQL;
  int64_t Version;
};

// The scripts in ascending byte order of their names, each with its version.
util::Result<std::vector<Script>> Scripts(util::EmbeddedFiles files) {
  std::vector<Script> scripts;
  for (const util::EmbeddedFile& f : files) {
    auto version = MigrationVersionOf(f.Path);
    if (!version) return util::Errorf("миграция %s: имя должно начинаться с номера: %w", f.Path, version.error());
    scripts.push_back({f.Path, f.Data, *version});
  }
  // Order is by name bytes, not by Version: "0014_init.sql" sorts before "0015_x.sql".
  std::sort(scripts.begin(), scripts.end(), [](const Script& a, const Script& b) { return a.Name < b.Name; });
  return scripts;
}

util::Result<int64_t> HighestRecorded(Connection& conn) {
  // coalesce turns the NULL max of an empty journal into 0, so on a fresh database every script
  // counts as new.
  auto rows = conn.Query("SELECT coalesce(max(version), 0) FROM schema_migrations");
  if (!rows) return rows.error();
  return rows->Get<int64_t>(0, 0);
}

// The script and its journal row commit together, so a version is recorded only if its script ran,
// and a script that ran is always recorded.
util::Status ApplyOne(Connection& conn, const Script& s) {
  auto tx = Transaction::Begin(conn);
  if (!tx) return tx.error();
  // Leaving early destroys the guard, which rolls the transaction back.
  if (auto ran = conn.ExecScript(s.SQL); !ran) return util::Errorf("миграция %s: %w", s.Name, ran.error());
  if (auto ran = conn.QueryValues("INSERT INTO schema_migrations (version) VALUES ($1)", s.Version); !ran)
    return util::Errorf("миграция %s (журнал): %w", s.Name, ran.error());
  if (auto done = tx->Commit(); !done) return util::Errorf("миграция %s (commit): %w", s.Name, done.error());
  return {};
}

// The runner's work, under the lock.
util::Status MigrateLocked(Connection& conn, const std::vector<Script>& scripts) {
  // IF NOT EXISTS lets a fresh database and an already migrated one start the same way.
  if (auto made = conn.Query("CREATE TABLE IF NOT EXISTS schema_migrations (version bigint PRIMARY KEY)"); !made)
    return util::Errorf("schema_migrations: %w", made.error());
  auto recorded = HighestRecorded(conn);
  if (!recorded) return util::Errorf("schema_migrations: %w", recorded.error());
  int64_t known = 0;
  for (const Script& s : scripts) known = std::max(known, s.Version);
  if (*recorded > known) return util::Errorf(kNewerSchemaFormat, *recorded, known);
  for (const Script& s : scripts) {
    // With 14 recorded and scripts 14, 15 and 16, only 15 and 16 run. A failure stops the loop,
    // and the scripts already committed stay.
    if (s.Version <= *recorded) continue;
    if (auto applied = ApplyOne(conn, s); !applied) return applied;
  }
  return {};
}

}  // namespace

util::Status Migrate(Connection& conn) { return Migrate(conn, MigrationFiles()); }

util::Status Migrate(Connection& conn, util::EmbeddedFiles files) {
  auto scripts = Scripts(files);
  if (!scripts) return scripts.error();
  // A session lock, not a transaction's: it spans the scripts' transactions.
  if (auto locked = conn.QueryValues("SELECT pg_advisory_lock($1::bigint)", kMigrationLock); !locked)
    return util::Errorf("блокировка миграций: %w", locked.error());
  util::Status done = MigrateLocked(conn, *scripts);
  // Unlocking comes before either status is checked, so the lock is freed after a failed run too.
  auto unlocked = conn.QueryValues("SELECT pg_advisory_unlock($1::bigint)", kMigrationLock);
  // The migration's own failure is reported ahead of a failed unlock.
  if (!done) return done;
  if (!unlocked) return util::Errorf("блокировка миграций: %w", unlocked.error());
  return {};
}

util::Result<int64_t> SchemaVersion(Connection& conn) {
  auto v = HighestRecorded(conn);
  if (!v) return util::Errorf("версия схемы: %w", v.error());
  return v;
}

}  // namespace store::pg
