#include "store/pg/drafts.h"

#include <string>
#include <vector>

#include "store/errors.h"
#include "store/pg/constraint.h"
#include "store/pg/row_reader.h"
#include "store/rows.h"

namespace store::pg {

util::Result<Session> LockedDraft(Connection& c, int64_t characteristicID) {
  // FOR NO KEY UPDATE: events may still be added to the draft meanwhile. A
  // draft finished while this waited for it no longer matches: none.
  auto rows = c.QueryValues(
      "SELECT id, characteristic_id, user_id, batch_no, status, values_json, created_at, updated_at FROM sessions "
      "WHERE characteristic_id = $1 AND status = 'draft' ORDER BY id DESC LIMIT 1 FOR NO KEY UPDATE",
      characteristicID);
  if (!rows) return rows.error();
  if (rows->Count() == 0) return ErrNotFound;
  RowReader r(*rows, 0);
  Session s;
  s.ID = r.Int(0);
  s.CharacteristicID = r.Int(1);
  s.UserID = r.OptionalInt(2);
  s.BatchNo = r.Text(3);
  s.Status = r.Text(4);
  s.Cells = store::detail::ParseCells(r.Text(5));
  s.CreatedAt = r.Text(6);
  s.UpdatedAt = r.Text(7);
  if (!r.Ok()) return r.Error();
  return s;
}

util::Result<Session> OpenDraft(Connection& c, int64_t characteristicID, std::optional<int64_t> userID) {
  auto draft = LockedDraft(c, characteristicID);
  if (draft || !draft.error().Is(ErrNotFound)) return draft;
  // A draft opened meanwhile by another transaction makes this insert wait
  // for it and then do nothing (a failed insert would end the caller's
  // transaction); the read after it sees that draft.
  auto opened = c.QueryValues(
      "INSERT INTO sessions (characteristic_id, user_id) VALUES ($1, $2) ON CONFLICT DO NOTHING", characteristicID,
      userID);
  if (!opened) return WrapConstraint(opened.error());
  return LockedDraft(c, characteristicID);
}

}  // namespace store::pg
