// The audit log: appended to, listed newest first.
#include <algorithm>

#include "store/audit_chain.h"
#include "store/rows.h"
#include "store/sqlite_store.h"
#include "util/format.h"
#include "util/log.h"

namespace store {

namespace {

constexpr int64_t kAuditDefaultLimit = 200;
constexpr int64_t kAuditMaxLimit = 500;

}  // namespace

namespace {

util::Status InsertAudit(sqlite::Connection& c, const AuditEntry& e) {
  auto appended = detail::AppendChained(c, e);
  if (!appended) return appended.error();
  return {};
}

}  // namespace

namespace detail {

util::Result<std::optional<AuditAnchor>> AppendAuditAnchored(sqlite::Connection& c, const AuditEntry& e) {
  auto appended = AppendChained(c, e);
  if (appended) return std::optional<AuditAnchor>(std::move(*appended));
  // A full disk or an I/O error may have rolled the whole transaction back:
  // then the change is gone too and must not be answered as done.
  if (!c.InTransaction()) return appended.error();
  util::Logf("аудит: %s %s#%d не записан: %v", e.Action, e.Entity, e.EntityID, appended.error());
  return std::optional<AuditAnchor>();
}

util::Status AppendAudit(sqlite::Connection& c, const AuditEntry& e) {
  auto appended = AppendAuditAnchored(c, e);
  if (!appended) return appended.error();
  return {};
}

}  // namespace detail

util::Status SqliteStore::AddAudit(const AuditEntry& e) {
  return WithWriteTx([&e](sqlite::Connection& c) { return InsertAudit(c, e); });
}

util::Result<std::vector<AuditEntry>> SqliteStore::ListAudit(std::string_view entity, int64_t limit, int64_t beforeID) {
  if (limit < 1 || limit > kAuditMaxLimit) limit = kAuditDefaultLimit;
  // The SQL text is chosen from fixed pieces; the values are bound.
  std::string sql =
      "SELECT id, created_at, actor, action, entity, entity_id, details, changes, reason FROM audit_log WHERE 1 = 1";
  if (!entity.empty()) sql += " AND entity = ?1";
  if (beforeID >= 1) sql += " AND id < ?2";
  sql += " ORDER BY id DESC LIMIT ?3";
  return WithConn([&](sqlite::Connection& c) -> util::Result<std::vector<AuditEntry>> {
    auto st = c.Prepare(sql);
    if (!st) return st.error();
    if (!entity.empty()) st->Bind(1, entity);
    if (beforeID >= 1) st->Bind(2, beforeID);
    st->Bind(3, limit);
    return detail::ReadRows<AuditEntry>(*st, [](const sqlite::Statement& s) {
      return AuditEntry{s.Column<int64_t>(0),     s.Column<std::string>(1), s.Column<std::string>(2),
                        s.Column<std::string>(3), s.Column<std::string>(4), s.Column<int64_t>(5),
                        s.Column<std::string>(6), s.Column<std::string>(7), s.Column<std::string>(8)};
    });
  });
}

namespace {

// The anchors the stored protocols carry in their snapshots (the journal
// writes them there when it stores a protocol).
util::Result<std::vector<AuditAnchor>> ProtocolAnchors(sqlite::Connection& c) {
  auto st = c.Prepare(
      "SELECT json_extract(snapshot_json, '$.auditAnchor.record'), json_extract(snapshot_json, "
      "'$.auditAnchor.hash16') FROM protocols WHERE json_valid(snapshot_json) AND "
      "json_type(snapshot_json, '$.auditAnchor.record') = 'integer' AND "
      "json_type(snapshot_json, '$.auditAnchor.hash16') = 'text'");
  if (!st) return st.error();
  return detail::ReadRows<AuditAnchor>(*st, [](const sqlite::Statement& s) {
    return AuditAnchor{s.Column<int64_t>(0), s.Column<std::string>(1)};
  });
}

util::Result<AuditVerification> VerifyOn(sqlite::Connection& c, std::vector<AuditAnchor> paper) {
  // One read transaction: the protocols and the chain seen as of one moment.
  auto tx = sqlite::Transaction::Begin(c);
  if (!tx) return tx.error();
  auto anchors = ProtocolAnchors(c);
  if (!anchors) return anchors.error();
  paper.insert(paper.end(), anchors->begin(), anchors->end());
  return detail::VerifyChain(c, std::move(paper));
}

}  // namespace

util::Result<AuditVerification> SqliteStore::VerifyAuditChain(std::vector<AuditAnchor> paper) {
  util::Result<AuditVerification> v = util::Error("");
  if (path_ == ":memory:" || path_.empty()) {
    v = WithConn([&](sqlite::Connection& c) { return VerifyOn(c, std::move(paper)); });
  } else {
    std::string file = path_;
    std::replace(file.begin(), file.end(), '\\', '/');
    auto c = sqlite::Connection::Open(file, sqlite::OpenMode::ReadOnly);
    if (!c) return util::Errorf("проверка журнала аудита: %w", c.error());
    if (auto s = c->Exec("PRAGMA busy_timeout = 5000"); !s)
      return util::Errorf("проверка журнала аудита: %w", s.error());
    v = VerifyOn(*c, std::move(paper));
  }
  if (!v) return util::Errorf("проверка журнала аудита: %w", v.error());
  return v;
}

util::Result<std::optional<AuditAnchor>> SqliteStore::AuditHead() {
  return WithConn([](sqlite::Connection& c) -> util::Result<std::optional<AuditAnchor>> {
    auto st = c.Prepare(
        "SELECT chain_pos, substr(hash, 1, 16) FROM audit_log WHERE chain_pos IS NOT NULL ORDER BY chain_pos DESC "
        "LIMIT 1");
    if (!st) return st.error();
    auto step = st->Next();
    if (!step) return step.error();
    if (*step == sqlite::Step::Done) return std::optional<AuditAnchor>();
    return std::optional<AuditAnchor>(AuditAnchor{st->Column<int64_t>(0), st->Column<std::string>(1)});
  });
}

}  // namespace store
