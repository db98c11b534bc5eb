// Measurement sessions (drafts of the measurement grid) and their process
// events.
#include <nlohmann/json.hpp>

#include "store/rows.h"
#include "store/store.h"
#include "util/format.h"

namespace store {

using detail::readOne;
using detail::readRows;

namespace {

constexpr std::string_view kSessionSelect =
    "SELECT id, characteristic_id, user_id, batch_no, status, values_json, created_at, updated_at FROM sessions ";
constexpr std::string_view kEventSelect =
    "SELECT id, session_id, point_index, event_type, comment, created_by, created_at FROM session_events ";

// The stored cells: a JSON array of texts; anything else (null, numbers,
// broken text) reads as no cells, never as a failed read.
std::vector<std::string> parseCells(const std::string& text) {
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

Session readSession(const sqlite::Statement& st) {
  Session s;
  s.ID = st.column<int64_t>(0);
  s.CharacteristicID = st.column<int64_t>(1);
  s.UserID = st.column<std::optional<int64_t>>(2);
  s.BatchNo = st.column<std::string>(3);
  s.Status = st.column<std::string>(4);
  s.Cells = parseCells(st.column<std::string>(5));
  s.CreatedAt = st.column<std::string>(6);
  s.UpdatedAt = st.column<std::string>(7);
  return s;
}

SessionEvent readEvent(const sqlite::Statement& st) {
  SessionEvent e;
  e.ID = st.column<int64_t>(0);
  e.SessionID = st.column<int64_t>(1);
  e.PointIndex = st.column<int64_t>(2);
  e.EventType = st.column<std::string>(3);
  e.Comment = st.column<std::string>(4);
  e.CreatedBy = st.column<std::string>(5);
  e.CreatedAt = st.column<std::string>(6);
  return e;
}

util::Result<Session> sessionByID(sqlite::Connection& c, int64_t id) {
  auto st = c.prepare(std::string(kSessionSelect) + "WHERE id = ?");
  if (!st) return st.error();
  st->bind(1, id);
  return readOne<Session>(*st, readSession);
}

}  // namespace

namespace detail {

util::Result<Session> draftOf(sqlite::Connection& c, int64_t characteristicID) {
  auto st = c.prepare(std::string(kSessionSelect) +
                      "WHERE characteristic_id = ? AND status = 'draft' ORDER BY id DESC LIMIT 1");
  if (!st) return st.error();
  st->bind(1, characteristicID);
  return readOne<Session>(*st, readSession);
}

util::Result<std::string> encodeCells(const std::vector<std::string>& cells) {
  try {
    return nlohmann::json(cells).dump();
  } catch (const nlohmann::json::exception& e) {
    return util::errorf("сериализация ячеек: %w", util::Error(e.what()));
  }
}

}  // namespace detail

using detail::draftOf;
using detail::encodeCells;

util::Result<Session> Store::DraftByCharacteristic(int64_t characteristicID) {
  return withConn([characteristicID](sqlite::Connection& c) { return draftOf(c, characteristicID); });
}

util::Result<Session> Store::CreateSession(int64_t characteristicID, std::optional<int64_t> userID) {
  return withConn([&](sqlite::Connection& c) -> util::Result<Session> {
    auto st = c.prepare("INSERT INTO sessions (characteristic_id, user_id) VALUES (?, ?)");
    if (!st) return st.error();
    util::Status ran = st->bindAll(characteristicID, userID).run();
    if (!ran) {
      // The unique rule on drafts decides: the characteristic has one.
      if (ran.error().message().find("UNIQUE constraint failed") != std::string::npos)
        return draftOf(c, characteristicID);
      return wrapConstraint(ran).error();
    }
    return sessionByID(c, c.lastInsertId());
  });
}

util::Status Store::UpdateDraft(int64_t sessionID, const std::vector<std::string>& cells, std::string_view batchNo) {
  auto text = encodeCells(cells);
  if (!text) return text.error();
  return withConn([&](sqlite::Connection& c) -> util::Status {
    auto st = c.prepare("UPDATE sessions SET values_json = ?, batch_no = ? WHERE id = ? AND status = 'draft'");
    if (!st) return st.error();
    util::Status ran = st->bindAll(*text, batchNo, sessionID).run();
    return mustAffect(ran, c.changes());
  });
}

util::Status Store::CompleteSession(int64_t sessionID) {
  return withConn([sessionID](sqlite::Connection& c) -> util::Status {
    auto st = c.prepare("UPDATE sessions SET status = 'done' WHERE id = ? AND status = 'draft'");
    if (!st) return st.error();
    util::Status ran = st->bind(1, sessionID).run();
    return mustAffect(ran, c.changes());
  });
}

util::Result<SessionEvent> Store::AddEvent(const SessionEvent& e, const AuditEntry& audit) {
  return withAuditedTx(audit, [&e](sqlite::Connection& c) -> util::Result<SessionEvent> {
    auto status = c.prepare("SELECT status FROM sessions WHERE id = ?");
    if (!status) return status.error();
    status->bind(1, e.SessionID);
    auto state = readOne<std::string>(*status, [](const sqlite::Statement& st) { return st.column<std::string>(0); });
    if (!state) return state.error();
    if (*state != kSessionDraft)
      return util::errorf("%w: сессия завершена — событие добавить нельзя", util::Error(ErrInUse));

    auto st = c.prepare(
        "INSERT INTO session_events (session_id, point_index, event_type, comment, created_by) VALUES (?, ?, ?, ?, ?)");
    if (!st) return st.error();
    st->bindAll(e.SessionID, e.PointIndex, e.EventType, e.Comment, e.CreatedBy);
    if (auto s = wrapConstraint(st->run()); !s) return s.error();
    auto read = c.prepare(std::string(kEventSelect) + "WHERE id = ?");
    if (!read) return read.error();
    read->bind(1, c.lastInsertId());
    return readOne<SessionEvent>(*read, readEvent);
  });
}

util::Result<std::vector<SessionEvent>> Store::ListEvents(int64_t sessionID) {
  return withConn([sessionID](sqlite::Connection& c) -> util::Result<std::vector<SessionEvent>> {
    auto st = c.prepare(std::string(kEventSelect) + "WHERE session_id = ? ORDER BY point_index, id");
    if (!st) return st.error();
    st->bind(1, sessionID);
    return readRows<SessionEvent>(*st, readEvent);
  });
}

util::Status Store::DeleteEvent(int64_t eventID, const AuditEntry& audit) {
  return withAuditedTx(audit, [eventID](sqlite::Connection& c) -> util::Status {
    auto st = c.prepare("DELETE FROM session_events WHERE id = ?");
    if (!st) return st.error();
    util::Status ran = st->bind(1, eventID).run();
    return mustAffect(ran, c.changes());
  });
}

}  // namespace store
