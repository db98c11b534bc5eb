// Measurement sessions (drafts) and process events. One draft per
// characteristic is the partial unique index's rule, so it holds for every
// instance on the database.
#include "store/pg/one_row.h"
#include "store/pg/pg_store.h"
#include "store/rows.h"
#include "util/format.h"

namespace store {

namespace {

// Column list shared by every session SELECT and RETURNING clause. ReadSession reads these columns
// by position, so reordering the list means reordering the reader as well.
constexpr std::string_view kSessionColumns =
    "id, characteristic_id, user_id, batch_no, status, values_json, created_at, updated_at";
// Event columns in the order ReadEvent feeds them into SessionEvent: id, session, point, type,
// comment, creator, time.
constexpr std::string_view kEventColumns = "id, session_id, point_index, event_type, comment, created_by, created_at";

// A draft completed by another instance between our refused INSERT and the
// read of the draft it met: the INSERT is tried again, a few times at most.
constexpr int kDraftAttempts = 3;

// Maps one session row by column index. values_json goes through detail::ParseCells into Cells,
// and a NULL user_id stays an empty optional.
Session ReadSession(pg::RowReader& r) {
  Session s;
  s.ID = r.Int(0);
  s.CharacteristicID = r.Int(1);
  s.UserID = r.OptionalInt(2);
  s.BatchNo = r.Text(3);
  s.Status = r.Text(4);
  s.Cells = detail::ParseCells(r.Text(5));
  s.CreatedAt = r.Text(6);
  s.UpdatedAt = r.Text(7);
  return s;
}

SessionEvent ReadEvent(pg::RowReader& r) {
  return SessionEvent{r.Int(0), r.Int(1), r.Int(2), r.Text(3), r.Text(4), r.Text(5), r.Text(6)};
}

// Reads the characteristic's draft. ORDER BY id DESC LIMIT 1 takes the highest id if more than one
// draft were present. When there is none, the result is whatever error ReadOne gives for no row,
// and CreateSession retries only when that error is ErrNotFound.
util::Result<Session> DraftOf(pg::Connection& c, int64_t characteristicID) {
  return pg::ReadOne<Session>(
      c.QueryValues(util::Format("SELECT %s FROM sessions WHERE characteristic_id = $1 AND status = 'draft' "
                                 "ORDER BY id DESC LIMIT 1",
                                 kSessionColumns),
                    characteristicID),
      ReadSession);
}

}  // namespace

util::Result<Session> PgStore::DraftByCharacteristic(int64_t characteristicID) {
  return WithConn([characteristicID](pg::Connection& c) { return DraftOf(c, characteristicID); });
}

// Returns either a newly inserted draft or the draft the characteristic already has. ON CONFLICT
// DO NOTHING turns a clash with the drafts' unique rule into zero returned rows, and the existing
// draft is then read. If that read finds none because the draft was completed in between, the
// INSERT is tried again. Any other error returns at once.
util::Result<Session> PgStore::CreateSession(int64_t characteristicID, std::optional<int64_t> userID) {
  const std::string insert = util::Format(
      "INSERT INTO sessions (characteristic_id, user_id) VALUES ($1, $2) ON CONFLICT DO NOTHING RETURNING %s",
      kSessionColumns);
  return WithConn([&](pg::Connection& c) -> util::Result<Session> {
    for (int attempt = 1;; ++attempt) {
      auto rows = c.QueryValues(insert, characteristicID, userID);
      if (!rows) return rows.error();
      // No row: the unique rule on drafts decided — the characteristic has one.
      if (rows->Count() > 0) return pg::ReadOne<Session>(rows, ReadSession);
      auto draft = DraftOf(c, characteristicID);
      // Leaves the loop when a draft was found, on any error other than ErrNotFound, or on attempt
      // kDraftAttempts (the third). With three misses in a row, the last ErrNotFound is returned.
      if (draft || !draft.error().Is(ErrNotFound) || attempt == kDraftAttempts) return draft;
    }
  });
}

// The cells are encoded before a connection is taken, so a bad cell list costs no database work.
// The status = 'draft' condition leaves a completed session untouched: such an update affects no
// row and MustAffect reports it the same way as an unknown id.
util::Status PgStore::UpdateDraft(int64_t sessionID, const std::vector<std::string>& cells, std::string_view batchNo) {
  auto text = detail::EncodeCells(cells);
  if (!text) return text.error();
  return WithConn([&](pg::Connection& c) {
    return pg::MustAffect(
        c.QueryValues("UPDATE sessions SET values_json = $1, batch_no = $2 WHERE id = $3 AND status = 'draft'", *text,
                      batchNo, sessionID));
  });
}

// Moves a draft to 'done' once. A second call, or an unknown id, affects no row and ends in
// MustAffect's failure.
util::Status PgStore::CompleteSession(int64_t sessionID) {
  return WithConn([sessionID](pg::Connection& c) {
    return pg::MustAffect(
        c.QueryValues("UPDATE sessions SET status = 'done' WHERE id = $1 AND status = 'draft'", sessionID));
  });
}

// Runs inside an audited transaction in three steps: lock the session row, require kSessionDraft,
// then insert. A completed session gives ErrInUse, and a missing session fails in ReadOne before
// anything is inserted.
util::Result<SessionEvent> PgStore::AddEvent(const SessionEvent& e, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&e](pg::Connection& c) -> util::Result<SessionEvent> {
    // The row lock keeps the session a draft until the event is in, whatever
    // instance would complete it meanwhile.
    auto state = pg::ReadOne<std::string>(
        c.QueryValues("SELECT status FROM sessions WHERE id = $1 FOR UPDATE", e.SessionID),
        [](pg::RowReader& r) { return r.Text(0); });
    if (!state) return state.error();
    if (*state != kSessionDraft)
      return util::Errorf("%w: сессия завершена — событие добавить нельзя", util::Error(ErrInUse));
    return pg::ReadOne<SessionEvent>(
        c.QueryValues(util::Format("INSERT INTO session_events (session_id, point_index, event_type, comment, "
                                   "created_by) VALUES ($1, $2, $3, $4, $5) RETURNING %s",
                                   kEventColumns),
                      e.SessionID, e.PointIndex, e.EventType, e.Comment, e.CreatedBy),
        ReadEvent);
  });
}

// Events come back ordered by point index, with ties between events of one point broken by id.
util::Result<std::vector<SessionEvent>> PgStore::ListEvents(int64_t sessionID) {
  return WithConn([sessionID](pg::Connection& c) -> util::Result<std::vector<SessionEvent>> {
    auto rows = c.QueryValues(
        util::Format("SELECT %s FROM session_events WHERE session_id = $1 ORDER BY point_index, id", kEventColumns),
        sessionID);
    if (!rows) return rows.error();
    return pg::ReadAll<SessionEvent>(*rows, ReadEvent);
  });
}

// Removes the event by id alone inside an audited transaction. When no row was removed, the result
// is MustAffect's failure.
util::Status PgStore::DeleteEvent(int64_t eventID, const AuditEntry& audit) {
  return WithAuditedTx(audit, [eventID](pg::Connection& c) {
    return pg::MustAffect(c.QueryValues("DELETE FROM session_events WHERE id = $1", eventID));
  });
}

}  // namespace store
