// The audit log on PostgreSQL: appended under the chain's lock, listed newest
// first, checked whole.
#include <optional>

#include "store/audit_chain.h"
#include "store/pg/locks.h"
#include "store/pg/pg_store.h"
#include "store/pg/row_reader.h"
#include "util/format.h"
#include "util/log.h"

namespace store {

namespace {

constexpr int64_t kAuditDefaultLimit = 200;
constexpr int64_t kAuditMaxLimit = 500;
// Rows read per round trip by the chain's check (a cursor: a chain of
// millions of records is never held whole).
constexpr int kVerifyBatch = 5000;

// The time the record is written, as the file store writes it: after the
// chain's lock was taken, so positions and times go up together.
constexpr std::string_view kNowSQL = "to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')";

// Appends inside the caller's transaction; the new head.
util::Result<AuditAnchor> AppendChained(pg::Connection& c, const AuditEntry& e) {
  if (auto locked = c.QueryValues("SELECT pg_advisory_xact_lock($1)", pg::kAuditChainLock); !locked)
    return locked.error();
  auto head = c.Query(
      "SELECT chain_pos, hash, " + std::string(kNowSQL) +
      " FROM (SELECT chain_pos, hash FROM audit_log WHERE chain_pos IS NOT NULL ORDER BY chain_pos DESC LIMIT 1) h "
      "RIGHT JOIN (SELECT 1) one ON true");
  if (!head) return head.error();
  auto position = head->Get<std::optional<int64_t>>(0, 0);
  auto prev = head->Get<std::optional<std::string>>(0, 1);
  auto now = head->Get<std::string>(0, 2);
  if (!position) return position.error();
  if (!prev) return prev.error();
  if (!now) return now.error();
  const int64_t next = position->value_or(0) + 1;
  const std::string prevHash = prev->value_or(std::string(kChainGenesis));
  ChainHasher hasher;
  auto hash = hasher.Hash(prevHash,
                          {next, *now, e.Actor, e.Action, e.Entity, e.EntityID, e.Details, e.Changes, e.Reason});
  if (!hash) return hash.error();
  auto ran = c.QueryValues(
      "INSERT INTO audit_log (created_at, actor, action, entity, entity_id, details, changes, reason, chain_pos, "
      "prev_hash, hash) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
      *now, e.Actor, e.Action, e.Entity, e.EntityID, e.Details, e.Changes, e.Reason, next, prevHash, *hash);
  if (!ran) return ran.error();
  return AuditAnchor{next, hash->substr(0, 16)};
}

}  // namespace

namespace pg {

util::Result<std::optional<AuditAnchor>> AppendAuditAnchored(Connection& c, const AuditEntry& e) {
  // A savepoint: a record the database refuses must not take the change
  // down with it (a failed statement spoils the whole transaction here).
  if (auto s = c.Query("SAVEPOINT audit_record"); !s) return s.error();
  auto appended = AppendChained(c, e);
  if (appended) {
    if (auto s = c.Query("RELEASE SAVEPOINT audit_record"); !s) return s.error();
    return std::optional<AuditAnchor>(std::move(*appended));
  }
  // A lost connection takes the transaction with it: then the change is
  // gone too and must not be answered as done.
  if (appended.error().Is(ErrUnavailable)) return appended.error();
  if (auto s = c.Query("ROLLBACK TO SAVEPOINT audit_record"); !s) return s.error();
  util::Logf("аудит: %s %s#%d не записан: %v", e.Action, e.Entity, e.EntityID, appended.error());
  return std::optional<AuditAnchor>();
}

util::Status AppendAudit(Connection& c, const AuditEntry& e) {
  auto appended = AppendAuditAnchored(c, e);
  if (!appended) return appended.error();
  return {};
}

}  // namespace pg

util::Status PgStore::AddAudit(const AuditEntry& e) {
  return WithTx([&e](pg::Connection& c) -> util::Status {
    auto appended = AppendChained(c, e);
    if (!appended) return appended.error();
    return {};
  });
}

util::Result<std::vector<AuditEntry>> PgStore::ListAudit(std::string_view entity, int64_t limit, int64_t beforeID) {
  if (limit < 1 || limit > kAuditMaxLimit) limit = kAuditDefaultLimit;
  // The SQL text is chosen from fixed pieces; the values are bound.
  std::string sql =
      "SELECT id, created_at, actor, action, entity, entity_id, details, changes, reason FROM audit_log WHERE true";
  std::vector<pg::Param> params;
  if (!entity.empty()) {
    params.push_back(pg::ToParam(entity));
    sql += " AND entity = $" + std::to_string(params.size());
  }
  if (beforeID >= 1) {
    params.push_back(pg::ToParam(beforeID));
    sql += " AND id < $" + std::to_string(params.size());
  }
  params.push_back(pg::ToParam(limit));
  sql += " ORDER BY id DESC LIMIT $" + std::to_string(params.size());
  return WithConn([&](pg::Connection& c) -> util::Result<std::vector<AuditEntry>> {
    auto rows = c.Query(sql, params);
    if (!rows) return rows.error();
    return pg::ReadAll<AuditEntry>(*rows, [](pg::RowReader& r) {
      return AuditEntry{r.Int(0), r.Text(1), r.Text(2), r.Text(3), r.Text(4),
                        r.Int(5), r.Text(6), r.Text(7), r.Text(8)};
    });
  });
}

namespace {

// The anchors the stored protocols carry in their snapshots.
util::Result<std::vector<AuditAnchor>> ProtocolAnchors(pg::Connection& c) {
  // Snapshots are texts; one that is not JSON (none should be) is skipped,
  // as the file store skips it.
  auto rows = c.Query(
      "SELECT (j->'auditAnchor'->>'record')::bigint, j->'auditAnchor'->>'hash16' FROM ("
      "SELECT json_or_null(snapshot_json) AS j FROM protocols) p "
      "WHERE jsonb_typeof(j->'auditAnchor'->'record') = 'number' "
      "AND (j->'auditAnchor'->>'record') ~ '^-?[0-9]+$' AND jsonb_typeof(j->'auditAnchor'->'hash16') = 'string'");
  if (!rows) return rows.error();
  return pg::ReadAll<AuditAnchor>(*rows, [](pg::RowReader& r) { return AuditAnchor{r.Int(0), r.Text(1)}; });
}

util::Result<AuditVerification> VerifyOn(pg::Connection& c, std::vector<AuditAnchor> paper) {
  // One snapshot: the protocols and the chain seen as of one moment.
  auto tx = pg::Transaction::Begin(c, pg::Isolation::RepeatableRead);
  if (!tx) return tx.error();
  auto anchors = ProtocolAnchors(c);
  if (!anchors) return anchors.error();
  paper.insert(paper.end(), anchors->begin(), anchors->end());
  ChainVerifier verifier(std::move(paper));
  if (auto s = c.Query(
          "DECLARE chain NO SCROLL CURSOR FOR SELECT id, chain_pos, created_at, actor, action, entity, entity_id, "
          "details, changes, reason, prev_hash, hash FROM audit_log ORDER BY chain_pos NULLS FIRST");
      !s)
    return s.error();
  for (;;) {
    auto rows = c.Query("FETCH " + std::to_string(kVerifyBatch) + " FROM chain");
    if (!rows) return rows.error();
    for (int i = 0; i < rows->Count(); ++i) {
      pg::RowReader r(*rows, i);
      const int64_t id = r.Int(0);
      const std::optional<int64_t> position = r.OptionalInt(1);
      const std::string createdAt = r.Text(2), actor = r.Text(3), action = r.Text(4), entity = r.Text(5),
                        details = r.Text(7), changes = r.Text(8), reason = r.Text(9), prevHash = r.Text(10),
                        hash = r.Text(11);
      const int64_t entityID = r.Int(6);
      if (!r.Ok()) return r.Error();
      auto added = verifier.Add(id, position, {0, createdAt, actor, action, entity, entityID, details, changes, reason},
                                prevHash, hash);
      if (!added) return added.error();
    }
    if (rows->Count() < kVerifyBatch) break;
  }
  return verifier.Finish();
}

}  // namespace

util::Result<AuditVerification> PgStore::VerifyAuditChain(std::vector<AuditAnchor> paper) {
  // On a connection of its own: a long chain's check holds up no other
  // operation of this instance.
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return util::Errorf("проверка журнала аудита: %s", std::string(kClosedText));
  }
  auto c = pg::Connection::Open(conninfo_);
  if (!c) return util::Errorf("проверка журнала аудита: %w", c.error());
  auto v = VerifyOn(*c, std::move(paper));
  if (!v) return util::Errorf("проверка журнала аудита: %w", v.error());
  return v;
}

util::Result<std::optional<AuditAnchor>> PgStore::AuditHead() {
  return WithConn([](pg::Connection& c) -> util::Result<std::optional<AuditAnchor>> {
    auto rows = c.Query(
        "SELECT chain_pos, substr(hash, 1, 16) FROM audit_log WHERE chain_pos IS NOT NULL ORDER BY chain_pos DESC "
        "LIMIT 1");
    if (!rows) return rows.error();
    if (rows->Count() == 0) return std::optional<AuditAnchor>();
    pg::RowReader r(*rows, 0);
    AuditAnchor a{r.Int(0), r.Text(1)};
    if (!r.Ok()) return r.Error();
    return std::optional<AuditAnchor>(std::move(a));
  });
}

}  // namespace store
