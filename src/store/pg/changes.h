// The changed fields an audit record keeps, read from PostgreSQL rows: the
// same objects as the file store's (store/changes.h), built in the program
// rather than by the database, so that both stores write the same text.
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
// as JSON object text, as the file store reads it: the members named and
// left out by store::detail::RowMemberName, flags as true/false, reals rounded to
// the 15 significant digits the file's JSON keeps; "" when there is no such
// row. Failures: the database's error, unchanged.
util::Result<std::string> ReadRowJSON(Connection& c, std::string_view table, int64_t id);

// store::detail::WithRowChanges on a PostgreSQL connection: f, made to put into
// audit.Changes the columns of the row `id` of `table` that it changed.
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
