// The changed columns an audit record keeps (store/changes.h), read on a
// PostgreSQL connection: the row's columns are read as texts and written as
// JSON by the program, so both stores give the same text for the same row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "store/changes.h"
#include "store/pg/connection.h"

namespace store::pg {

// The row of `table` (a fixed name from the store's own code) with this id
// as detail::ReadRowJSON gives it; "" when there is no such row.
util::Result<std::string> ReadRowJSON(Connection& c, std::string_view table, int64_t id);

// detail::WithRowChanges on a PostgreSQL connection.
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
