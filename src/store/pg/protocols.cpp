// The protocol journal. The search row of a protocol (its five texts folded
// by the program's FoldCase, as the file store's trigger folds them) is
// written by CreateProtocol in the protocol's own transaction.
#include "store/fold_case.h"
#include "store/journal_rules.h"
#include "store/pg/changes.h"
#include "store/pg/one_row.h"
#include "store/pg/pg_store.h"
#include "util/format.h"
#include "util/utf8.h"

namespace store {

namespace {

constexpr std::string_view kSummaryColumns =
    "id, protocol_no, param_name, part_name, operator, batch_no, status, kind, created_at, voided_at, voided_by, "
    "void_reason";
constexpr int64_t kDefaultLimit = 200;
constexpr int64_t kMaxLimit = 500;

void ReadSummaryInto(pg::RowReader& r, ProtocolSummary& p) {
  p.ID = r.Int(0);
  p.ProtocolNo = r.Text(1);
  p.ParamName = r.Text(2);
  p.PartName = r.Text(3);
  p.Operator = r.Text(4);
  p.BatchNo = r.Text(5);
  p.Status = r.Text(6);
  p.Kind = r.Text(7);
  p.CreatedAt = r.Text(8);
  p.VoidedAt = r.Text(9);
  p.VoidedBy = r.Text(10);
  p.VoidReason = r.Text(11);
}

ProtocolSummary ReadSummary(pg::RowReader& r) {
  ProtocolSummary p;
  ReadSummaryInto(r, p);
  return p;
}

Protocol ReadProtocol(pg::RowReader& r) {
  Protocol p;
  ReadSummaryInto(r, p);
  p.CharacteristicID = r.OptionalInt(12);
  p.SessionID = r.OptionalInt(13);
  p.UserID = r.OptionalInt(14);
  p.Snapshot = r.Text(15);
  return p;
}

// The journal filter: SQL conditions (joined with AND, after one that always
// holds) over the columns created_at and kind, with their parameters.
struct Filter {
  std::string Sql = "true";
  std::vector<pg::Param> Params;

  // The next parameter's place ($n) for `value`.
  std::string Bind(std::string value) {
    Params.push_back(std::move(value));
    return "$" + std::to_string(Params.size());
  }
};

Filter JournalFilter(std::string_view from, std::string_view to, std::string_view kind) {
  detail::JournalBounds b = detail::JournalBoundsOf(from, to, kind);
  Filter f;
  if (!b.From.empty()) f.Sql += " AND created_at >= " + f.Bind(std::move(b.From));
  if (!b.To.empty()) f.Sql += " AND created_at <= " + f.Bind(std::move(b.To));
  if (!b.Kind.empty()) f.Sql += " AND kind = " + f.Bind(std::move(b.Kind));
  return f;
}

// Inserts the protocol with its search row and completes `out` with its id
// and creation time. A taken number is refused without an error of the
// database, so the transaction stays usable.
util::Result<Protocol> InsertProtocol(pg::Connection& c, Protocol& out) {
  auto rows = c.QueryValues(
      "INSERT INTO protocols (protocol_no, characteristic_id, session_id, user_id, snapshot_json, param_name, "
      "part_name, operator, batch_no, status, kind) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
      "ON CONFLICT (protocol_no) DO NOTHING RETURNING id, created_at",
      out.ProtocolNo, out.CharacteristicID, out.SessionID, out.UserID, out.Snapshot, out.ParamName, out.PartName,
      out.Operator, out.BatchNo, out.Status, out.Kind);
  if (!rows) return rows.error();
  if (rows->Count() == 0) return util::Errorf("%w: %s", util::Error(ErrDuplicateNo), out.ProtocolNo);
  pg::RowReader r(*rows, 0);
  out.ID = r.Int(0);
  out.CreatedAt = r.Text(1);
  if (!r.Ok()) return r.Error();
  auto search = c.QueryValues(
      "INSERT INTO protocol_search (protocol_id, created_at, kind, protocol_no, param_name, part_name, operator, "
      "batch_no) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
      out.ID, out.CreatedAt, out.Kind, FoldCase(out.ProtocolNo), FoldCase(out.ParamName), FoldCase(out.PartName),
      FoldCase(out.Operator), FoldCase(out.BatchNo));
  if (!search) return search.error();
  return out;
}

}  // namespace

util::Result<Protocol> PgStore::CreateProtocol(const Protocol& p, const AuditEntry& audit,
                                               const std::function<std::string(const AuditAnchor&)>& stampAnchor) {
  Protocol out = p;
  if (out.Kind.empty()) out.Kind = detail::KindFromSnapshot(out.Snapshot);
  if (audit.Action.empty() || !stampAnchor)
    return WithAuditedTx(audit, [&out](pg::Connection& c) { return InsertProtocol(c, out); });
  return WithTx([&](pg::Connection& c) -> util::Result<Protocol> {
    if (auto inserted = InsertProtocol(c, out); !inserted) return inserted.error();
    AuditEntry e = audit;
    if (e.EntityID == 0) e.EntityID = out.ID;
    auto anchor = pg::AppendAuditAnchored(c, e);
    if (!anchor) return anchor.error();
    if (!*anchor) return out;
    std::string stamped = stampAnchor(**anchor);
    auto ran = c.QueryValues("UPDATE protocols SET snapshot_json = $1 WHERE id = $2", stamped, out.ID);
    if (!ran) return ran.error();
    out.Snapshot = std::move(stamped);
    return out;
  });
}

util::Result<std::vector<ProtocolSummary>> PgStore::ListProtocols(std::string_view search, std::string_view from,
                                                                  std::string_view to, std::string_view kind,
                                                                  int64_t limit) {
  Filter f = JournalFilter(from, to, kind);
  if (std::string text = util::TrimSpace(search); !text.empty()) {
    // The search table holds the five texts folded; the pattern is folded
    // the same way, so letter case never matters. "%" and "_" stay
    // wildcards; no character escapes them, as in the file store.
    const std::string folded = FoldCase(text);
    const bool wildcard = folded.find_first_of("%_") != std::string::npos;
    // No wildcard: a plain substring test, the same match and faster.
    const std::string place = f.Bind(wildcard ? "%" + folded + "%" : folded);
    std::string any;
    for (const char* column : {"protocol_no", "param_name", "part_name", "operator", "batch_no"}) {
      any += any.empty() ? "" : " OR ";
      any += wildcard ? util::Format("%s LIKE %s ESCAPE ''", column, place)
                      : util::Format("strpos(%s, %s) > 0", column, place);
    }
    f.Sql += " AND (" + any + ")";
  }
  if (limit < 1 || limit > kMaxLimit) limit = kDefaultLimit;
  const std::string limitPlace = f.Bind(std::to_string(limit));
  // The narrow search table picks the ids (newest first, at most `limit`);
  // only those rows of the journal are read.
  const std::string sql = util::Format(
      "SELECT %s FROM protocols WHERE id IN (SELECT protocol_id FROM protocol_search WHERE %s "
      "ORDER BY protocol_id DESC LIMIT %s) ORDER BY id DESC",
      kSummaryColumns, f.Sql, limitPlace);
  return WithConn([&](pg::Connection& c) -> util::Result<std::vector<ProtocolSummary>> {
    auto rows = c.Query(sql, f.Params);
    if (!rows) return rows.error();
    return pg::ReadAll<ProtocolSummary>(*rows, ReadSummary);
  });
}

util::Result<Protocol> PgStore::GetProtocol(int64_t id) {
  return WithConn([id](pg::Connection& c) {
    return pg::ReadOne<Protocol>(
        c.QueryValues(util::Format("SELECT %s, characteristic_id, session_id, user_id, snapshot_json FROM protocols "
                                   "WHERE id = $1",
                                   kSummaryColumns),
                      id),
        ReadProtocol);
  });
}

util::Status PgStore::VoidProtocol(int64_t id, std::string_view actor, std::string_view reason,
                                   const AuditEntry& audit) {
  const std::string why = util::TrimSpace(reason);
  if (why.empty()) return util::Error(ErrVoidReasonRequired);
  const std::string who = util::TrimSpace(actor);
  AuditEntry e = audit;
  e.Reason = why;
  return WithAuditedTx(e, pg::WithRowChanges(e, "protocols", id, [&](pg::Connection& c) {
                         return pg::MustAffect(c.QueryValues(
                             "UPDATE protocols SET voided_at = to_char(now() AT TIME ZONE 'UTC', "
                             "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), voided_by = $1, void_reason = $2 WHERE id = $3",
                             who, why, id));
                       }));
}

util::Status PgStore::UnvoidProtocol(int64_t id, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(
      e, pg::WithRowChanges(e, "protocols", id, [id](pg::Connection& c) {
        return pg::MustAffect(
            c.QueryValues("UPDATE protocols SET voided_at = '', voided_by = '', void_reason = '' WHERE id = $1", id));
      }));
}

util::Result<ProtocolSummaryReport> PgStore::SummarizeProtocols(std::string_view from, std::string_view to,
                                                                std::string_view kind) {
  ProtocolSummaryReport report;
  report.From = std::string(from);
  report.To = std::string(to);
  const Filter f = JournalFilter(from, to, kind);
  // One statement, so one consistent read of the journal; a few rows per
  // product come back and are counted here.
  const std::string sql = util::Format(
      "SELECT part_name, kind, status, voided_at <> '', count(*) FROM protocols WHERE %s "
      "GROUP BY part_name, kind, status, voided_at",
      f.Sql);
  return WithConn([&](pg::Connection& c) -> util::Result<ProtocolSummaryReport> {
    auto rows = c.Query(sql, f.Params);
    if (!rows) return util::Errorf("сводка за период: %w", rows.error());
    detail::SummaryTally tally;
    for (int i = 0; i < rows->Count(); ++i) {
      pg::RowReader r(*rows, i);
      std::string part = r.Text(0), k = r.Text(1), status = r.Text(2);
      auto voided = rows->Get<bool>(i, 3);
      const int64_t n = r.Int(4);
      if (!r.Ok()) return util::Errorf("сводка за период: %w", r.Error());
      if (!voided) return util::Errorf("сводка за период: %w", voided.error());
      tally.Add(part, k, status, *voided, n);
    }
    return tally.Finish(report);
  });
}

}  // namespace store
