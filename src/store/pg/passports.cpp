/*
 * Reads, inserts and updates characteristic rows through the caller's connection, inside its
 * transaction. Both reads go through Read, which binds one key as $1 and turns each row into a
 * Characteristic with ReadCharacteristic. ReadCharacteristic's column positions must follow
 * kCharacteristicColumns. A read may append a row lock, so the rows stay held until the caller's
 * transaction ends. KeepBaselineChart queries baselines only when the chart or the subgroup size
 * would change.
 */
#include "store/pg/passports.h"

#include "store/errors.h"
#include "store/pg/constraint.h"
#include "store/pg/reals.h"

namespace store::pg {

namespace {

// The row lock of a read that is followed by a write of the same rows. Not
// FOR UPDATE: rows that refer to the passport (sessions, protocols) may
// still be added meanwhile.
std::string_view LockClause(RowLock lock) { return lock == RowLock::ForWrite ? " FOR NO KEY UPDATE" : ""; }

// An empty result is an empty vector here; whether that means "not found" is left to the caller.
util::Result<std::vector<Characteristic>> Read(Connection& c, const std::string& sql, int64_t key) {
  auto rows = c.QueryValues(sql, key);
  if (!rows) return rows.error();
  return ReadAll<Characteristic>(*rows, ReadCharacteristic);
}

}  // namespace

// Index i reads the i-th name in kCharacteristicColumns. Adding or moving a column means changing
// both lists at the same position. Nullable columns use the Optional readers.
Characteristic ReadCharacteristic(RowReader& r) {
  Characteristic c;
  c.ID = r.Int(0);
  c.OperationID = r.Int(1);
  c.Name = r.Text(2);
  c.Unit = r.Text(3);
  c.Nominal = r.OptionalReal(4);
  c.LSL = r.OptionalReal(5);
  c.USL = r.OptionalReal(6);
  c.DataKind = r.Text(7);
  c.SubgroupSize = r.Int(8);
  c.InstrumentID = r.OptionalInt(9);
  c.ChartType = r.Text(10);
  c.Active = r.Flag(11);
  c.Distribution = r.Text(12);
  c.Number = r.OptionalText(13);
  c.Decimals = r.OptionalInt(14);
  return c;
}

// Ordering by name and then id keeps equally named characteristics in a stable order. The lock
// clause goes last, after ORDER BY, as PostgreSQL requires.
util::Result<std::vector<Characteristic>> ListCharacteristics(Connection& c, int64_t operationID, RowLock lock) {
  return Read(c,
              "SELECT " + std::string(kCharacteristicColumns) +
                  " FROM characteristics WHERE operation_id = $1 ORDER BY name, id" + std::string(LockClause(lock)),
              operationID);
}

util::Result<Characteristic> CharacteristicByID(Connection& c, int64_t id, RowLock lock) {
  auto found = Read(c,
                    "SELECT " + std::string(kCharacteristicColumns) + " FROM characteristics WHERE id = $1" +
                        std::string(LockClause(lock)),
                    id);
  if (!found) return found.error();
  // No row gives ErrNotFound; otherwise the first row read is returned.
  if (found->empty()) return ErrNotFound;
  return std::move(found->front());
}

util::Result<int64_t> InsertCharacteristic(Connection& c, const Characteristic& ch) {
  // The id is not sent: the server assigns it and RETURNING gives it back. The limits pass through
  // AsStoredReal, and active is bound as the integer 0 or 1.
  auto rows = c.QueryValues(
      "INSERT INTO characteristics (operation_id, name, unit, nominal, lsl, usl, data_kind, subgroup_size, "
      "instrument_id, chart_type, active, distribution, number, decimals) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14) RETURNING id",
      ch.OperationID, ch.Name, ch.Unit, AsStoredReal(ch.Nominal), AsStoredReal(ch.LSL), AsStoredReal(ch.USL),
      ch.DataKind, ch.SubgroupSize, ch.InstrumentID, ch.ChartType, int64_t{ch.Active}, ch.Distribution, ch.Number,
      ch.Decimals);
  // A rejected insert's error goes through WrapConstraint (constraint.h) rather than being
  // returned as it is.
  if (!rows) return WrapConstraint(rows.error());
  return rows->Get<int64_t>(0, 0);
}

util::Status UpdatePassport(Connection& c, const Characteristic& ch) {
  // operation_id is absent from the SET list, so a row never moves to another operation.
  // MustAffect gives ErrNotFound when no row has the record's id.
  return MustAffect(c.QueryValues(
      "UPDATE characteristics SET name = $1, unit = $2, nominal = $3, lsl = $4, usl = $5, data_kind = $6, "
      "subgroup_size = $7, instrument_id = $8, chart_type = $9, active = $10, distribution = $11, number = $12, "
      "decimals = $13 WHERE id = $14",
      ch.Name, ch.Unit, AsStoredReal(ch.Nominal), AsStoredReal(ch.LSL), AsStoredReal(ch.USL), ch.DataKind,
      ch.SubgroupSize, ch.InstrumentID, ch.ChartType, int64_t{ch.Active}, ch.Distribution, ch.Number, ch.Decimals,
      ch.ID));
}

util::Status KeepBaselineChart(Connection& c, const Characteristic& before, const Characteristic& after) {
  // When SuggestedChart gives the same result before and after and the subgroup size is equal,
  // nothing is queried. A change of the name alone, for example, passes here only if it leaves
  // both of these equal.
  if (SuggestedChart(before) == SuggestedChart(after) && before.SubgroupSize == after.SubgroupSize) return {};
  // Only baselines with retired_at NULL count as in force; retired ones never block the change.
  auto rows = c.QueryValues("SELECT COUNT(*) FROM baselines WHERE characteristic_id = $1 AND retired_at IS NULL",
                            before.ID);
  if (!rows) return rows.error();
  auto inForce = rows->Get<int64_t>(0, 0);
  if (!inForce) return inForce.error();
  // One or more baselines in force refuse the change. The import adds the characteristic's name to
  // this error.
  if (*inForce > 0) return ErrBaselineKeepsChart;
  return {};
}

}  // namespace store::pg
