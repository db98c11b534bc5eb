// The PostgreSQL store's life: opening, the kept connection, the schema, the
// configuration document and the service marks.
#include "store/pg/pg_store.h"

#include <libpq-fe.h>

#include "store/changes.h"
#include "store/pg/migrate.h"
#include "util/format.h"

namespace store {

namespace {

// The connection string as messages may show it: its parts without the
// password (libpq's own parser, so URIs and "key=value" lists alike).
std::string WithoutPassword(const std::string& conninfo) {
  char* err = nullptr;
  // On a parse failure libpq returns null and puts its message in err, which must be freed with
  // PQfreemem. Only the bare word is shown then, so none of a malformed string's text appears.
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
  if (opts == nullptr) {
    PQfreemem(err);
    return "PostgreSQL";
  }
  std::string shown = "PostgreSQL:";
  // libpq's option array ends at the entry with a null keyword. Only host, hostaddr, port, dbname
  // and user with a value are shown, so a password given in either URI or key=value form never is.
  for (PQconninfoOption* o = opts; o->keyword != nullptr; ++o) {
    const std::string_view key = o->keyword;
    if (o->val == nullptr || (key != "host" && key != "hostaddr" && key != "port" && key != "dbname" && key != "user"))
      continue;
    shown += " " + std::string(key) + "=" + o->val;
  }
  // The parsed options belong to the caller and are freed here, after their values were copied
  // into shown.
  PQconninfoFree(opts);
  return shown;
}

}  // namespace

// The store comes into being only after the schema is migrated; a failed migration returns its
// error and no store.
util::Result<std::unique_ptr<Store>> PgStore::Open(const std::string& conninfo) {
  auto conn = pg::Connection::Open(conninfo);
  if (!conn) return util::Errorf("открытие БД: %w", conn.error());
  if (auto s = pg::Migrate(*conn); !s) return s.error();
  return std::unique_ptr<Store>(new PgStore(conninfo, std::move(conn).value()));
}

PgStore::PgStore(std::string conninfo, pg::Connection conn)
    : conninfo_(std::move(conninfo)), shown_(WithoutPassword(conninfo_)), conn_(std::move(conn)) {}

// Close's status is ignored; Close never reports a failure.
PgStore::~PgStore() { (void)Close(); }

// Once closed_ is set, Live refuses every later use, and the connection is dropped at once.
util::Status PgStore::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  closed_ = true;
  conn_.reset();
  return {};
}

util::Result<pg::Connection*> PgStore::Live() {
  // After Close the fixed kClosedText is returned instead of reconnecting.
  if (closed_) return util::Error(std::string(kClosedText));
  // A connection that is missing or no longer open is replaced by a fresh one on the next use. If
  // reopening fails, the error is returned and conn_ is left as it was.
  if (!conn_ || !conn_->IsOpen()) {
    auto conn = pg::Connection::Open(conninfo_);
    if (!conn) return conn.error();
    conn_.emplace(std::move(conn).value());
  }
  return &*conn_;
}

util::Status PgStore::Ping() {
  return WithConn([](pg::Connection& c) -> util::Status {
    // One round trip to the server; any failure of it is the answer.
    if (auto rows = c.Query("SELECT 1"); !rows) return rows.error();
    return {};
  });
}

util::Result<int64_t> PgStore::SchemaVersion() {
  auto r = WithConn([](pg::Connection& c) { return pg::SchemaVersion(c); });
  if (!r) return util::Errorf("версия схемы: %w", r.error());
  return r;
}

util::Result<std::vector<std::string>> PgStore::SchemaShape() {
  // Tables with their columns and indexes with their definitions, as the
  // catalogue of the server gives them: equal shapes take the same
  // statements.
  return WithConn([](pg::Connection& c) -> util::Result<std::vector<std::string>> {
    // Each table in the current schema becomes one line with its columns in ordinal order: type,
    // nullability and default. Each index becomes one line with its definition. ORDER BY 1 sorts
    // the lines, so two databases compare line by line.
    auto rows = c.Query(
        "SELECT 'table ' || table_name || ': ' || string_agg(column_name || ' ' || data_type || ' ' || is_nullable || "
        "' ' || COALESCE(column_default, ''), ', ' ORDER BY ordinal_position) FROM information_schema.columns "
        "WHERE table_schema = current_schema() GROUP BY table_name "
        "UNION ALL SELECT 'index ' || indexname || ': ' || indexdef FROM pg_indexes "
        "WHERE schemaname = current_schema() ORDER BY 1");
    if (!rows) return rows.error();
    std::vector<std::string> shape;
    for (int i = 0; i < rows->Count(); ++i) {
      auto line = rows->Get<std::string>(i, 0);
      if (!line) return line.error();
      shape.push_back(std::move(*line));
    }
    return shape;
  });
}

util::Result<ConfigDocument> PgStore::LoadJSON() {
  return WithConn([](pg::Connection& c) -> util::Result<ConfigDocument> {
    auto rows = c.Query("SELECT json FROM config WHERE id = 1");
    if (!rows) return rows.error();
    // No config row gives a default ConfigDocument; the stored flag is set only when a row was
    // read.
    if (rows->Count() == 0) return ConfigDocument{};
    auto text = rows->Get<std::string>(0, 0);
    if (!text) return text.error();
    return ConfigDocument{std::move(*text), true};
  });
}

util::Status PgStore::SaveJSON(std::string_view text, const AuditEntry& audit) {
  // A copy, because Changes is filled in below before the audit record is written.
  AuditEntry e = audit;
  return WithAuditedTx(e, [text, &e](pg::Connection& c) -> util::Status {
    // The old text is read only when the entry has an action. FOR UPDATE keeps another writer from
    // changing it between this read and the write below. With no row the diff is taken against an
    // empty text.
    if (!e.Action.empty()) {
      // The document before and after, as changed fields by their paths.
      auto old = c.Query("SELECT json FROM config WHERE id = 1 FOR UPDATE");
      if (!old) return old.error();
      std::string before;
      if (old->Count() > 0) {
        auto t = old->Get<std::string>(0, 0);
        if (!t) return t.error();
        before = std::move(*t);
      }
      e.Changes = detail::ChangesText(before, text);
    }
    // The version tells the other instances that their copy is old.
    auto ran = c.QueryValues(
        "INSERT INTO config (id, json) VALUES (1, $1) "
        "ON CONFLICT (id) DO UPDATE SET json = excluded.json, version = config.version + 1",
        text);
    // The upsert bumps version on every overwrite, so readers comparing ConfigVersion see that the
    // document changed.
    if (!ran) return ran.error();
    return {};
  });
}

util::Result<std::string> PgStore::UpdateJSON(
    const std::function<util::Result<std::string>(const ConfigDocument& stored)>& change) {
  // change is called inside the transaction with the locked stored document. Its result is both
  // what is written and what is returned.
  return WithTx([&change](pg::Connection& c) -> util::Result<std::string> {
    // The row's lock is held to the commit: a draw in another instance
    // waits here and then reads what this one stored.
    auto old = c.Query("SELECT json FROM config WHERE id = 1 FOR UPDATE");
    if (!old) return old.error();
    ConfigDocument stored;
    if (old->Count() > 0) {
      auto t = old->Get<std::string>(0, 0);
      if (!t) return t.error();
      stored = ConfigDocument{std::move(*t), true};
    }
    // With no row yet, change sees a default document. Its failure returns before anything is
    // written.
    auto text = change(stored);
    if (!text) return text.error();
    auto ran = c.QueryValues(
        "INSERT INTO config (id, json) VALUES (1, $1) "
        "ON CONFLICT (id) DO UPDATE SET json = excluded.json, version = config.version + 1",
        *text);
    if (!ran) return ran.error();
    return text;
  });
}

util::Result<std::optional<int64_t>> PgStore::ConfigVersion() {
  return WithConn([](pg::Connection& c) -> util::Result<std::optional<int64_t>> {
    auto rows = c.Query("SELECT version FROM config WHERE id = 1");
    if (!rows) return rows.error();
    // -1 marks "no document stored", apart from any version the row holds; the optional is never
    // empty here.
    if (rows->Count() == 0) return std::optional<int64_t>(-1);  // nothing stored yet
    auto v = rows->Get<int64_t>(0, 0);
    if (!v) return v.error();
    return std::optional<int64_t>(*v);
  });
}

util::Result<std::string> PgStore::GetMeta(std::string_view key) {
  return WithConn([key](pg::Connection& c) -> util::Result<std::string> {
    auto rows = c.QueryValues("SELECT v FROM app_meta WHERE k = $1", key);
    if (!rows) return rows.error();
    // A missing key reads as an empty string, the same as a key stored with an empty value.
    if (rows->Count() == 0) return std::string();
    return rows->Get<std::string>(0, 0);
  });
}

namespace {

util::Status PutMeta(pg::Connection& c, std::string_view key, std::string_view value) {
  // Inserts the key or replaces its value, so setting a key twice leaves one row.
  auto ran = c.QueryValues("INSERT INTO app_meta (k, v) VALUES ($1, $2) ON CONFLICT (k) DO UPDATE SET v = excluded.v",
                           key, value);
  if (!ran) return ran.error();
  return {};
}

}  // namespace

util::Status PgStore::SetMeta(std::string_view key, std::string_view value) {
  // Written on the plain connection, with no audit record.
  return WithConn([key, value](pg::Connection& c) { return PutMeta(c, key, value); });
}

util::Status PgStore::SetMeta(std::string_view key, std::string_view value, const AuditEntry& audit) {
  // The same write, inside an audited transaction together with its audit entry.
  return WithAuditedTx(audit, [key, value](pg::Connection& c) { return PutMeta(c, key, value); });
}

// Always fails with kPgBackupText, whatever path is given.
util::Status PgStore::Backup(const std::string&) {
  // The API refuses before reaching here; a caller that does not is told so.
  return util::Error(std::string(kPgBackupText));
}

}  // namespace store
