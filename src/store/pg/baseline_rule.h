// The rule that a characteristic with a baseline in force keeps its chart,
// on a PostgreSQL connection (the catalogue's change of a characteristic
// checks it inside its transaction).
#pragma once

#include "store/pg/connection.h"
#include "store/records.h"
#include "util/error.h"

namespace store::pg {

// Inside the caller's transaction: ErrBaselineKeepsChart when the change
// from `before` to `after` alters the suggested chart or the subgroup size
// of a characteristic that has a baseline in force. The caller should hold
// the characteristic's row (SELECT … FOR UPDATE) so that no baseline is
// fixed between this check and its commit.
util::Status KeepBaselineChart(Connection& c, const Characteristic& before, const Characteristic& after);

}  // namespace store::pg
