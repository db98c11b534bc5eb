// The protocol journal: storing protocols, the journal list and search,
// voiding and the period summary.
#include "store/changes.h"
#include "store/fold_case.h"
#include "store/journal_rules.h"
#include "store/rows.h"
#include "store/sqlite_store.h"
#include "util/format.h"
#include "util/utf8.h"

namespace store {

using detail::ReadOne;
using detail::ReadRows;

namespace {

// Summary columns at positions 0–11, read by ReadSummaryInto. GetProtocol appends four more after
// them, which ReadProtocol reads from index 12.
constexpr std::string_view kSummaryColumns =
    "id, protocol_no, param_name, part_name, operator, batch_no, status, kind, created_at, voided_at, voided_by, "
    "void_reason";

// Fills the fields a summary and a full protocol share. ReadProtocol passes its Protocol here
// through the ProtocolSummary reference, so both readers stay in step with kSummaryColumns.
void ReadSummaryInto(const sqlite::Statement& st, ProtocolSummary& p) {
  p.ID = st.Column<int64_t>(0);
  p.ProtocolNo = st.Column<std::string>(1);
  p.ParamName = st.Column<std::string>(2);
  p.PartName = st.Column<std::string>(3);
  p.Operator = st.Column<std::string>(4);
  p.BatchNo = st.Column<std::string>(5);
  p.Status = st.Column<std::string>(6);
  p.Kind = st.Column<std::string>(7);
  p.CreatedAt = st.Column<std::string>(8);
  p.VoidedAt = st.Column<std::string>(9);
  p.VoidedBy = st.Column<std::string>(10);
  p.VoidReason = st.Column<std::string>(11);
}

ProtocolSummary ReadSummary(const sqlite::Statement& st) {
  ProtocolSummary p;
  ReadSummaryInto(st, p);
  return p;
}

// Reads GetProtocol's 16-column row: indexes 0–11 through ReadSummaryInto, then the three optional
// links and the snapshot. A NULL link comes back as an empty optional.
Protocol ReadProtocol(const sqlite::Statement& st) {
  Protocol p;
  ReadSummaryInto(st, p);
  p.CharacteristicID = st.Column<std::optional<int64_t>>(12);
  p.SessionID = st.Column<std::optional<int64_t>>(13);
  p.UserID = st.Column<std::optional<int64_t>>(14);
  p.Snapshot = st.Column<std::string>(15);
  return p;
}

// The journal filter: SQL conditions (joined with AND, after a condition
// that always holds) over the columns created_at and kind, with the texts
// they bind in order.
struct Filter {
  // The always-true start lets every condition be appended as " AND …" without tracking whether it
  // is the first one.
  std::string Sql = "1 = 1";
  std::vector<std::string> Params;
};

// Each non-empty bound from detail::JournalBoundsOf appends one placeholder and one text, in the
// same order, so Params lines up with the "?" marks. Example: a from value, an empty to and kind k
// give "1 = 1 AND created_at >= ? AND kind = ?" with two params (from, k).
Filter JournalFilter(std::string_view from, std::string_view to, std::string_view kind) {
  detail::JournalBounds b = detail::JournalBoundsOf(from, to, kind);
  Filter f;
  if (!b.From.empty()) {
    f.Sql += " AND created_at >= ?";
    f.Params.push_back(std::move(b.From));
  }
  if (!b.To.empty()) {
    f.Sql += " AND created_at <= ?";
    f.Params.push_back(std::move(b.To));
  }
  if (!b.Kind.empty()) {
    f.Sql += " AND kind = ?";
    f.Params.push_back(std::move(b.Kind));
  }
  return f;
}

// Binds the texts from parameter 1 on; returns the next parameter's index.
int BindTexts(sqlite::Statement& st, const std::vector<std::string>& params) {
  // SQLite numbers parameters from 1. Binding three texts fills slots 1..3 and returns 4, the slot
  // ListProtocols then uses for LIMIT.
  int i = 1;
  for (const std::string& p : params) st.Bind(i++, p);
  return i;
}

// Inserts the protocol and completes `out` with its id and creation time.
util::Result<Protocol> InsertProtocol(sqlite::Connection& c, Protocol& out) {
  // Eleven placeholders, bound below in the same column order.
  auto st = c.Prepare(
      "INSERT INTO protocols (protocol_no, characteristic_id, session_id, user_id, snapshot_json, param_name, "
      "part_name, operator, batch_no, status, kind) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!st) return st.error();
  st->BindAll(out.ProtocolNo, out.CharacteristicID, out.SessionID, out.UserID, out.Snapshot, out.ParamName,
              out.PartName, out.Operator, out.BatchNo, out.Status, out.Kind);
  util::Status ran = st->Run();
  if (!ran) {
    // A unique clash becomes ErrDuplicateNo naming the protocol number. Any other failure goes
    // through WrapConstraint.
    if (ran.error().Is(ErrUnique)) return util::Errorf("%w: %s", util::Error(ErrDuplicateNo), out.ProtocolNo);
    return WrapConstraint(ran).error();
  }
  // The id is taken from the connection straight after the insert. created_at is then read back
  // because the database, not the caller, sets it.
  out.ID = c.LastInsertId();
  auto read = c.Prepare("SELECT created_at FROM protocols WHERE id = ?");
  if (!read) return read.error();
  read->Bind(1, out.ID);
  auto created = ReadOne<std::string>(*read, [](const sqlite::Statement& s) { return s.Column<std::string>(0); });
  if (!created) return created.error();
  out.CreatedAt = *created;
  return out;
}

}  // namespace

// An empty Kind is first derived from the snapshot. Without an audit action or a stamp callback,
// the protocol is a plain audited insert. Otherwise one write transaction inserts the protocol,
// writes the audit entry (taking the new id when EntityID is 0) and, when AppendAuditAnchored
// yields an anchor, stores the text stampAnchor returns as the snapshot. A failure at any step
// returns its error from inside the transaction.
util::Result<Protocol> SqliteStore::CreateProtocol(const Protocol& p, const AuditEntry& audit,
                                                   const std::function<std::string(const AuditAnchor&)>& stampAnchor) {
  Protocol out = p;
  if (out.Kind.empty()) out.Kind = detail::KindFromSnapshot(out.Snapshot);
  if (audit.Action.empty() || !stampAnchor)
    return WithAuditedTx(audit, [&out](sqlite::Connection& c) { return InsertProtocol(c, out); });
  return WithWriteTx([&](sqlite::Connection& c) -> util::Result<Protocol> {
    if (auto inserted = InsertProtocol(c, out); !inserted) return inserted.error();
    AuditEntry e = audit;
    if (e.EntityID == 0) e.EntityID = out.ID;
    auto anchor = detail::AppendAuditAnchored(c, e);
    if (!anchor) return anchor.error();
    // No anchor returned: the snapshot stays exactly as it was inserted.
    if (!*anchor) return out;
    std::string stamped = stampAnchor(**anchor);
    auto st = c.Prepare("UPDATE protocols SET snapshot_json = ? WHERE id = ?");
    if (!st) return st.error();
    if (auto ran = st->BindAll(stamped, out.ID).Run(); !ran) return ran.error();
    out.Snapshot = std::move(stamped);
    return out;
  });
}

// Newest-first journal page filtered by period, kind and an optional search text, at most `limit`
// rows.
util::Result<std::vector<ProtocolSummary>> SqliteStore::ListProtocols(std::string_view search, std::string_view from,
                                                                      std::string_view to, std::string_view kind,
                                                                      int64_t limit) {
  Filter f = JournalFilter(from, to, kind);
  // A search that is empty or only spaces adds no condition at all.
  if (std::string text = util::TrimSpace(search); !text.empty()) {
    // The search table holds the five texts folded; the pattern is folded
    // the same way, so letter case never matters. "%" and "_" stay
    // wildcards.
    const std::string folded = FoldCase(text);
    // Example: "ab" has no wildcard and takes the instr path, while "a_b" takes LIKE, where "_"
    // matches any one character.
    if (folded.find_first_of("%_") == std::string::npos) {
      // No wildcard: a plain substring test, the same match and faster.
      f.Sql +=
          " AND (instr(protocol_no, ?) OR instr(param_name, ?) OR instr(part_name, ?) OR instr(operator, ?) OR "
          "instr(batch_no, ?))";
      // One copy of the folded text for each of the five instr placeholders.
      f.Params.insert(f.Params.end(), 5, folded);
    } else {
      f.Sql +=
          " AND (protocol_no LIKE ? OR param_name LIKE ? OR part_name LIKE ? OR operator LIKE ? OR batch_no LIKE ?)";
      // Wrapping in "%" on both sides lets the pattern match anywhere in a field: "a_1" becomes
      // "%a_1%".
      f.Params.insert(f.Params.end(), 5, "%" + folded + "%");
    }
  }
  // A limit below 1 or above 500 falls back to 200. For example, 0 and 1000 both become 200, while
  // 50 stays 50.
  if (limit < 1 || limit > 500) limit = 200;
  // The narrow search table picks the ids (newest first, at most `limit`);
  // only those rows of the journal are read.
  const std::string sql = util::Format(
      "SELECT %s FROM protocols WHERE id IN (SELECT protocol_id FROM protocol_search WHERE %s "
      "ORDER BY protocol_id DESC LIMIT ?) ORDER BY id DESC",
      kSummaryColumns, f.Sql);
  return WithConn([&](sqlite::Connection& c) -> util::Result<std::vector<ProtocolSummary>> {
    auto st = c.Prepare(sql);
    if (!st) return st.error();
    // The limit goes into the slot BindTexts returns, the one right after the filter texts,
    // matching the LIMIT ? that follows the WHERE clause.
    st->Bind(BindTexts(*st, f.Params), limit);
    return ReadRows<ProtocolSummary>(*st, ReadSummary);
  });
}

// An unknown id ends as ReadOne's error for no row.
util::Result<Protocol> SqliteStore::GetProtocol(int64_t id) {
  return WithConn([id](sqlite::Connection& c) -> util::Result<Protocol> {
    auto st = c.Prepare(
        util::Format("SELECT %s, characteristic_id, session_id, user_id, snapshot_json FROM protocols WHERE id = ?",
                     kSummaryColumns));
    if (!st) return st.error();
    st->Bind(1, id);
    return ReadOne<Protocol>(*st, ReadProtocol);
  });
}

// A reason that is blank after trimming is refused with ErrVoidReasonRequired before any database
// work. The trimmed reason also goes into the audit entry, and WithRowChanges wraps the update
// with the row's changes. The WHERE tests only the id, so voiding an already voided protocol
// overwrites its time, actor and reason.
util::Status SqliteStore::VoidProtocol(int64_t id, std::string_view actor, std::string_view reason,
                                       const AuditEntry& audit) {
  const std::string why = util::TrimSpace(reason);
  if (why.empty()) return util::Error(ErrVoidReasonRequired);
  const std::string who = util::TrimSpace(actor);
  AuditEntry e = audit;
  e.Reason = why;
  return WithAuditedTx(
      e, detail::WithRowChanges(e, "protocols", id, [&](sqlite::Connection& c) -> util::Status {
        auto st = c.Prepare(
            "UPDATE protocols SET voided_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), voided_by = ?, void_reason = ? "
            "WHERE id = ?");
        if (!st) return st.error();
        util::Status ran = st->BindAll(who, why, id).Run();
        return MustAffect(ran, c.Changes());
      }));
}

// Sets the three void columns back to empty strings, the same "not voided" value the summary tests
// with voided_at <> ''. An unknown id ends in MustAffect's failure.
util::Status SqliteStore::UnvoidProtocol(int64_t id, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(
      e, detail::WithRowChanges(e, "protocols", id, [id](sqlite::Connection& c) -> util::Status {
        auto st = c.Prepare("UPDATE protocols SET voided_at = '', voided_by = '', void_reason = '' WHERE id = ?");
        if (!st) return st.error();
        util::Status ran = st->Bind(1, id).Run();
        return MustAffect(ran, c.Changes());
      }));
}

// The report echoes from and to exactly as requested, while the filter uses the normalized bounds
// from JournalFilter. One grouped query returns a count per (product, kind, status, void time),
// and detail::SummaryTally folds those rows into the report.
util::Result<ProtocolSummaryReport> SqliteStore::SummarizeProtocols(std::string_view from, std::string_view to,
                                                                    std::string_view kind) {
  ProtocolSummaryReport report;
  report.From = std::string(from);
  report.To = std::string(to);
  const Filter f = JournalFilter(from, to, kind);
  // One pass over idx_protocols_by_part, which holds every column needed in
  // the order of the groups: a few rows per product come back and are
  // counted here.
  const std::string sql = util::Format(
      "SELECT part_name, kind, status, voided_at <> '', COUNT(*) FROM protocols INDEXED BY idx_protocols_by_part"
      " WHERE %s GROUP BY part_name, kind, status, voided_at",
      f.Sql);

  // The statement runs inside WithTx, and every error is prefixed with the summary's context.
  return WithTx([&](sqlite::Connection& c) -> util::Result<ProtocolSummaryReport> {
    auto st = c.Prepare(sql);
    if (!st) return util::Errorf("сводка за период: %w", st.error());
    BindTexts(*st, f.Params);
    detail::SummaryTally tally;
    for (;;) {
      auto step = st->Next();
      if (!step) return util::Errorf("сводка за период: %w", step.error());
      if (*step == sqlite::Step::Done) break;
      // Column 3 is the voided flag, but the grouping is by voided_at itself. Protocols with
      // different void times therefore arrive as separate rows, each adding its own count.
      tally.Add(st->Column<std::string>(0), st->Column<std::string>(1), st->Column<std::string>(2), st->Column<bool>(3),
                st->Column<int64_t>(4));
    }
    // Finish turns the accumulated counts into the report, or returns its own error.
    return tally.Finish(report);
  });
}

}  // namespace store
