// The audit log: appended to, listed newest first.
#include "store/rows.h"
#include "store/store.h"
#include "util/log.h"

namespace store {

namespace {

constexpr int64_t kAuditDefaultLimit = 200;
constexpr int64_t kAuditMaxLimit = 500;

}  // namespace

namespace {

util::Status InsertAudit(sqlite::Connection& c, const AuditEntry& e) {
  auto st = c.Prepare("INSERT INTO audit_log (actor, action, entity, entity_id, details) VALUES (?, ?, ?, ?, ?)");
  if (!st) return st.error();
  return st->BindAll(e.Actor, e.Action, e.Entity, e.EntityID, e.Details).Run();
}

}  // namespace

namespace detail {

util::Status AppendAudit(sqlite::Connection& c, const AuditEntry& e) {
  auto st = InsertAudit(c, e);
  if (st) return st;
  // A full disk or an I/O error may have rolled the whole transaction back:
  // then the change is gone too and must not be answered as done.
  if (!c.InTransaction()) return st.error();
  util::Logf("аудит: %s %s#%d не записан: %v", e.Action, e.Entity, e.EntityID, st.error());
  return {};
}

}  // namespace detail

util::Status Store::AddAudit(const AuditEntry& e) {
  return WithConn([&e](sqlite::Connection& c) { return InsertAudit(c, e); });
}

util::Result<std::vector<AuditEntry>> Store::ListAudit(std::string_view entity, int64_t limit, int64_t beforeID) {
  if (limit < 1 || limit > kAuditMaxLimit) limit = kAuditDefaultLimit;
  // The SQL text is chosen from fixed pieces; the values are bound.
  std::string sql = "SELECT id, created_at, actor, action, entity, entity_id, details FROM audit_log WHERE 1 = 1";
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
                        s.Column<std::string>(6)};
    });
  });
}

}  // namespace store
