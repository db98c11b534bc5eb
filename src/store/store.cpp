/*
 * Routes an opening to PostgreSQL or to a file, then builds the file store: open, connection
 * settings, the fold-case function, migrations, and only then a SqliteStore owning the connection.
 * The remaining members run their SQL on that one connection through WithConn, WithTx or
 * WithWriteTx, so each holds mu_ for its whole span. The config document always lives in row 1 of
 * config.
 */
#include "store/sqlite_store.h"

#include <algorithm>

#include "store/changes.h"
#include "store/fold_case.h"
#include "store/migrate.h"
#ifdef KVARTA_POSTGRES
#include "store/pg/pg_store.h"
#endif
#include "util/format.h"

namespace store {

namespace {

// Settings of the connection: wait for other processes' locks first, so the
// switch to WAL below can wait too.
constexpr std::string_view kConnectionSettings =
    "PRAGMA busy_timeout = 5000;"
    "PRAGMA foreign_keys = ON;"
    "PRAGMA recursive_triggers = OFF;"
    "PRAGMA journal_mode = WAL;";

util::Result<std::unique_ptr<Store>> OpenPostgres(const std::string& conninfo) {
#ifdef KVARTA_POSTGRES
  return PgStore::Open(conninfo);
#else
  (void)conninfo;
  // Without KVARTA_POSTGRES a PostgreSQL setting fails here rather than being taken as a file
  // name.
  return util::Error("открытие БД: эта сборка программы не работает с PostgreSQL — укажите файл базы данных");
#endif
}

}  // namespace

bool IsPostgresSetting(std::string_view dbSetting) {
  return dbSetting.starts_with("postgresql://") || dbSetting.starts_with("postgres://");
}

util::Result<std::unique_ptr<Store>> Store::Open(const std::string& path) {
  if (IsPostgresSetting(path)) return OpenPostgres(path);
  // Only the path form checks for PostgreSQL; an explicit migrations set always opens a file.
  return Open(path, MigrationFiles());
}

util::Result<std::unique_ptr<Store>> Store::Open(const std::string& path, util::EmbeddedFiles migrations) {
  auto opened = SqliteStore::Open(path, migrations);
  if (!opened) return opened.error();
  return std::unique_ptr<Store>(std::move(opened).value());
}

util::Result<std::unique_ptr<SqliteStore>> SqliteStore::Open(const std::string& path) {
  return Open(path, MigrationFiles());
}

util::Result<std::unique_ptr<SqliteStore>> SqliteStore::Open(const std::string& path, util::EmbeddedFiles migrations) {
  std::string file = path;
  // Only the opened name is rewritten: "C:\data\k.db" opens "C:/data/k.db", while path_ and Path()
  // keep the backslashes.
  std::replace(file.begin(), file.end(), '\\', '/');
  auto conn = sqlite::Connection::Open(file, sqlite::OpenMode::ReadWriteCreate);
  if (!conn) return util::Errorf("открытие БД %s: %w", path, conn.error());
  // The settings run before migrations, so migration scripts already see foreign keys enforced and
  // WAL on.
  if (auto s = conn->Exec(kConnectionSettings); !s) return util::Errorf("открытие БД %s: %w", path, s.error());
  // SQL functions belong to the connection, not the file, so this runs on every open.
  if (auto s = DefineFoldCase(*conn); !s) return util::Errorf("открытие БД %s: %w", path, s.error());
  // Unlike the steps above, a migration error gets no "открытие БД" prefix.
  if (auto s = Migrate(*conn, migrations); !s) return s.error();  // the connection closes with `conn`
  return std::unique_ptr<SqliteStore>(new SqliteStore(path, std::move(conn).value()));
}

// A failed close here is dropped; after an explicit Close() this is a no-op.
SqliteStore::~SqliteStore() { (void)Close(); }

util::Status SqliteStore::Close() {
  // Locking mu_ makes Close wait for an operation already running on the connection.
  std::lock_guard<std::mutex> lock(mu_);
  return conn_.Close();
}

util::Status SqliteStore::Ping() {
  return WithConn([](sqlite::Connection& c) { return c.Exec("SELECT 1"); });
}

util::Result<int64_t> SqliteStore::SchemaVersion() {
  auto r = WithConn([](sqlite::Connection& c) -> util::Result<int64_t> {
    // MAX over no rows is NULL, so COALESCE gives 0; the aggregate always yields exactly one row.
    auto st = c.Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    if (!st) return st.error();
    if (auto s = st->Next(); !s) return s.error();
    return st->Column<int64_t>(0);
  });
  if (!r) return util::Errorf("версия схемы: %w", r.error());
  return r;
}

util::Result<std::vector<std::string>> SqliteStore::SchemaShape() {
  return WithConn([](sqlite::Connection& c) -> util::Result<std::vector<std::string>> {
    // Auto-created indexes have no SQL text, hence COALESCE to ''.
    auto st = c.Prepare(
        "SELECT type, name, COALESCE(sql, '') FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
        "ORDER BY type, name");
    if (!st) return st.error();
    std::vector<std::string> shape;
    for (;;) {
      auto s = st->Next();
      if (!s) return s.error();
      if (*s == sqlite::Step::Done) break;
      std::string line = st->Column<std::string>(0) + " " + st->Column<std::string>(1) + ":";
      // Starting true puts one space after the colon; runs of blanks become one space and trailing
      // blanks vanish: "CREATE  TABLE\n t(x) " gives "table t: CREATE TABLE t(x)".
      bool space = true;
      for (char ch : st->Column<std::string>(2)) {
        const bool blank = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
        if (blank) {
          space = true;
          continue;
        }
        if (space) line += ' ';
        space = false;
        line += ch;
      }
      shape.push_back(std::move(line));
    }
    return shape;
  });
}

util::Result<ConfigDocument> SqliteStore::LoadJSON() {
  return WithConn([](sqlite::Connection& c) -> util::Result<ConfigDocument> {
    auto st = c.Prepare("SELECT json FROM config WHERE id = 1");
    if (!st) return st.error();
    auto s = st->Next();
    if (!s) return s.error();
    // No row: Found stays false and Text empty.
    if (*s == sqlite::Step::Done) return ConfigDocument{};
    return ConfigDocument{st->Column<std::string>(0), true};
  });
}

util::Status SqliteStore::SaveJSON(std::string_view text, const AuditEntry& audit) {
  // A copy, because the lambda fills Changes and WithAuditedTx appends this same object by
  // reference after the lambda returns.
  AuditEntry e = audit;
  return WithAuditedTx(e, [text, &e](sqlite::Connection& c) -> util::Status {
    if (!e.Action.empty()) {
      // The document before and after, as changed fields by their paths.
      auto old = c.Prepare("SELECT json FROM config WHERE id = 1");
      if (!old) return old.error();
      auto step = old->Next();
      if (!step) return step.error();
      // A missing row is diffed as the empty document.
      e.Changes = detail::ChangesText(*step == sqlite::Step::Row ? old->Column<std::string>(0) : "", text);
    }
    auto st = c.Prepare(
        "INSERT INTO config (id, json) VALUES (1, ?) ON CONFLICT (id) DO UPDATE SET json = excluded.json");
    if (!st) return st.error();
    return st->Bind(1, text).Run();
  });
}

util::Result<std::string> SqliteStore::UpdateJSON(
    const std::function<util::Result<std::string>(const ConfigDocument& stored)>& change) {
  // The write lock from the start: the read and the write see one document.
  return WithWriteTx([&change](sqlite::Connection& c) -> util::Result<std::string> {
    auto old = c.Prepare("SELECT json FROM config WHERE id = 1");
    if (!old) return old.error();
    auto step = old->Next();
    if (!step) return step.error();
    ConfigDocument stored;
    if (*step == sqlite::Step::Row) stored = ConfigDocument{old->Column<std::string>(0), true};
    // change runs with the write lock held; its error skips the write and the transaction rolls
    // back.
    auto text = change(stored);
    if (!text) return text.error();
    auto st = c.Prepare(
        "INSERT INTO config (id, json) VALUES (1, ?) ON CONFLICT (id) DO UPDATE SET json = excluded.json");
    if (!st) return st.error();
    if (auto ran = st->Bind(1, *text).Run(); !ran) return ran.error();
    return text;
  });
}

// One process writes the file; its cache needs no stamp.
util::Result<std::optional<int64_t>> SqliteStore::ConfigVersion() { return std::optional<int64_t>(); }

}  // namespace store
