// Characteristic passports on PostgreSQL, shared by the catalogue and the
// import: read, inserted, updated inside the caller's transaction, and the
// rule that a characteristic whose limits are fixed keeps its chart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/pg/connection.h"
#include "store/pg/row_reader.h"
#include "store/records.h"
#include "util/error.h"

namespace store::pg {

// The passport's columns in the order ReadCharacteristic reads them.
inline constexpr std::string_view kCharacteristicColumns =
    "id, operation_id, name, unit, nominal, lsl, usl, data_kind, subgroup_size, instrument_id, chart_type, active, "
    "distribution, number, decimals";

Characteristic ReadCharacteristic(RowReader& r);

// How a read of passports treats the rows it reads.
enum class RowLock {
  None,
  // Held to the transaction's end against other writers of the passports
  // (measurements and protocols may still refer to them).
  ForWrite,
};

// The operation's characteristics, ordered by name.
util::Result<std::vector<Characteristic>> ListCharacteristics(Connection& c, int64_t operationID,
                                                              RowLock lock = RowLock::None);
// The characteristic with this id; none: ErrNotFound.
util::Result<Characteristic> CharacteristicByID(Connection& c, int64_t id, RowLock lock = RowLock::None);
// Inserts the characteristic under its operation; the new row's id. A
// missing operation or instrument: ErrInUse.
util::Result<int64_t> InsertCharacteristic(Connection& c, const Characteristic& ch);
// Sets the passport of the row with the record's id (no row: ErrNotFound);
// the operation it belongs to never changes.
util::Status UpdatePassport(Connection& c, const Characteristic& ch);
// ErrBaselineKeepsChart when the change from `before` to `after` alters the
// suggested chart or the subgroup size of a characteristic that has a
// baseline in force.
util::Status KeepBaselineChart(Connection& c, const Characteristic& before, const Characteristic& after);

}  // namespace store::pg
