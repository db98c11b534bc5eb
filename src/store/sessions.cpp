// Measurement sessions (drafts of the measurement grid) and their process
// events.
#include <nlohmann/json.hpp>

#include "store/rows.h"
#include "store/sqlite_store.h"
#include "util/format.h"

namespace store {

using detail::ReadOne;
using detail::ReadRows;

namespace {

constexpr std::string_view kSessionSelect =
    "SELECT id, characteristic_id, user_id, batch_no, status, values_json, created_at, updated_at FROM sessions ";
constexpr std::string_view kEventSelect =
    "SELECT id, session_id, point_index, event_type, comment, created_by, created_at FROM session_events ";

Session ReadSession(const sqlite::Statement& st) {
  Session s;
  s.ID = st.Column<int64_t>(0);
  s.CharacteristicID = st.Column<int64_t>(1);
  s.UserID = st.Column<std::optional<int64_t>>(2);
  s.BatchNo = st.Column<std::string>(3);
  s.Status = st.Column<std::string>(4);
  s.Cells = detail::ParseCells(st.Column<std::string>(5));
  s.CreatedAt = st.Column<std::string>(6);
  s.UpdatedAt = st.Column<std::string>(7);
  return s;
}

SessionEvent ReadEvent(const sqlite::Statement& st) {
  SessionEvent e;
  e.ID = st.Column<int64_t>(0);
  e.SessionID = st.Column<int64_t>(1);
  e.PointIndex = st.Column<int64_t>(2);
  e.EventType = st.Column<std::string>(3);
  e.Comment = st.Column<std::string>(4);
  e.CreatedBy = st.Column<std::string>(5);
  e.CreatedAt = st.Column<std::string>(6);
  return e;
}

util::Result<Session> SessionByID(sqlite::Connection& c, int64_t id) {
  auto st = c.Prepare(std::string(kSessionSelect) + "WHERE id = ?");
  if (!st) return st.error();
  st->Bind(1, id);
  return ReadOne<Session>(*st, ReadSession);
}

}  // namespace

namespace detail {

std::vector<std::string> ParseCells(const std::string& text) {
  std::vector<std::string> cells;
  auto v = nlohmann::json::parse(text, nullptr, false);
  if (!v.is_array()) return cells;
  cells.reserve(v.size());
  for (const auto& e : v) {
    if (!e.is_string()) return {};
    cells.push_back(e.get<std::string>());
  }
  return cells;
}

util::Result<Session> DraftOf(sqlite::Connection& c, int64_t characteristicID) {
  auto st = c.Prepare(std::string(kSessionSelect) +
                      "WHERE characteristic_id = ? AND status = 'draft' ORDER BY id DESC LIMIT 1");
  if (!st) return st.error();
  st->Bind(1, characteristicID);
  return ReadOne<Session>(*st, ReadSession);
}

util::Result<std::string> EncodeCells(const std::vector<std::string>& cells) {
  try {
    return nlohmann::json(cells).dump();
  } catch (const nlohmann::json::exception& e) {
    return util::Errorf("сериализация ячеек: %w", util::Error(e.what()));
  }
}

}  // namespace detail

using detail::DraftOf;
using detail::EncodeCells;

util::Result<Session> SqliteStore::DraftByCharacteristic(int64_t characteristicID) {
  return WithConn([characteristicID](sqlite::Connection& c) { return DraftOf(c, characteristicID); });
}

util::Result<Session> SqliteStore::CreateSession(int64_t characteristicID, std::optional<int64_t> userID) {
  return WithConn([&](sqlite::Connection& c) -> util::Result<Session> {
    auto st = c.Prepare("INSERT INTO sessions (characteristic_id, user_id) VALUES (?, ?)");
    if (!st) return st.error();
    util::Status ran = st->BindAll(characteristicID, userID).Run();
    if (!ran) {
      // The unique rule on drafts decides: the characteristic has one.
      if (ran.error().Is(ErrUnique)) return DraftOf(c, characteristicID);
      return WrapConstraint(ran).error();
    }
    return SessionByID(c, c.LastInsertId());
  });
}

util::Status SqliteStore::UpdateDraft(int64_t sessionID, const std::vector<std::string>& cells,
                                      std::string_view batchNo) {
  auto text = EncodeCells(cells);
  if (!text) return text.error();
  return WithConn([&](sqlite::Connection& c) -> util::Status {
    auto st = c.Prepare("UPDATE sessions SET values_json = ?, batch_no = ? WHERE id = ? AND status = 'draft'");
    if (!st) return st.error();
    util::Status ran = st->BindAll(*text, batchNo, sessionID).Run();
    return MustAffect(ran, c.Changes());
  });
}

util::Status SqliteStore::CompleteSession(int64_t sessionID) {
  return WithConn([sessionID](sqlite::Connection& c) -> util::Status {
    auto st = c.Prepare("UPDATE sessions SET status = 'done' WHERE id = ? AND status = 'draft'");
    if (!st) return st.error();
    util::Status ran = st->Bind(1, sessionID).Run();
    return MustAffect(ran, c.Changes());
  });
}

util::Result<SessionEvent> SqliteStore::AddEvent(const SessionEvent& e, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&e](sqlite::Connection& c) -> util::Result<SessionEvent> {
    auto status = c.Prepare("SELECT status FROM sessions WHERE id = ?");
    if (!status) return status.error();
    status->Bind(1, e.SessionID);
    auto state = ReadOne<std::string>(*status, [](const sqlite::Statement& st) { return st.Column<std::string>(0); });
    if (!state) return state.error();
    if (*state != kSessionDraft)
      return util::Errorf("%w: сессия завершена — событие добавить нельзя", util::Error(ErrInUse));

    auto st = c.Prepare(
        "INSERT INTO session_events (session_id, point_index, event_type, comment, created_by) VALUES (?, ?, ?, ?, ?)");
    if (!st) return st.error();
    st->BindAll(e.SessionID, e.PointIndex, e.EventType, e.Comment, e.CreatedBy);
    if (auto s = WrapConstraint(st->Run()); !s) return s.error();
    auto read = c.Prepare(std::string(kEventSelect) + "WHERE id = ?");
    if (!read) return read.error();
    read->Bind(1, c.LastInsertId());
    return ReadOne<SessionEvent>(*read, ReadEvent);
  });
}

util::Result<std::vector<SessionEvent>> SqliteStore::ListEvents(int64_t sessionID) {
  return WithConn([sessionID](sqlite::Connection& c) -> util::Result<std::vector<SessionEvent>> {
    auto st = c.Prepare(std::string(kEventSelect) + "WHERE session_id = ? ORDER BY point_index, id");
    if (!st) return st.error();
    st->Bind(1, sessionID);
    return ReadRows<SessionEvent>(*st, ReadEvent);
  });
}

util::Status SqliteStore::DeleteEvent(int64_t eventID, const AuditEntry& audit) {
  return WithAuditedTx(audit, [eventID](sqlite::Connection& c) -> util::Status {
    auto st = c.Prepare("DELETE FROM session_events WHERE id = ?");
    if (!st) return st.error();
    util::Status ran = st->Bind(1, eventID).Run();
    return MustAffect(ran, c.Changes());
  });
}

}  // namespace store
