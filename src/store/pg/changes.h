// The changed fields an audit record keeps, on PostgreSQL: the same text as
// the file store's (store/changes.h), byte for byte, since the audit chain
// hashes it and the journal shows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "store/changes.h"
#include "store/pg/connection.h"
#include "store/records.h"
#include "util/error.h"

namespace store::pg {

// The row of `table` (a fixed name from the store's own code) with this id
// as the JSON object text the file store reads for it: the columns in the
// table's order that detail::MemberOfColumn shows, under its names, flags
// as true/false, reals to 15 significant digits (SQLite's JSON output).
// "" when there is no such row. Failures: the database's error, unchanged.
util::Result<std::string> ReadRowJSON(Connection& c, std::string_view table, int64_t id);

// detail::WithRowChanges on a PostgreSQL connection: f, made to put into
// audit.Changes the columns of the row that it changed (read before and
// after f in f's transaction); with no action in `audit`, f alone. Hand the
// result to WithAuditedTx(audit, …); `audit` must outlive the call.
template <class F>
auto WithRowChanges(AuditEntry& audit, std::string_view table, int64_t id, F f) {
  using R = std::invoke_result_t<F&, Connection&>;
  return [&audit, table, id, f = std::move(f)](Connection& c) mutable -> R {
    if (audit.Action.empty()) return f(c);
    auto before = ReadRowJSON(c, table, id);
    if (!before) return before.error();
    R result = f(c);
    if (!result.ok()) return result;
    auto after = ReadRowJSON(c, table, id);
    if (!after) return after.error();
    audit.Changes = store::detail::ChangesText(*before, *after);
    return result;
  };
}

}  // namespace store::pg
