// The changed fields an audit record keeps: {field: [before, after]} of two
// versions of a row or of the configuration document.
//
// Rows are read as JSON objects of their columns (SQLite's own json_object),
// named as the API names them (drawing_no → drawingNo); the row id, the
// creation time, stored snapshots and secrets (secret_hash) are never part
// of them. Columns that hold flags (active) read as true/false.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "store/records.h"
#include "store/sqlite.h"
#include "util/error.h"

namespace store::detail {

// The row of `table` (a fixed name from the store's own code) with this id
// as JSON object text; "" when there is no such row. Failures: the
// database's error, unchanged.
util::Result<std::string> ReadRowJSON(sqlite::Connection& c, std::string_view table, int64_t id);

// The members whose values differ between the JSON objects `before` and
// `after` as the text {name: [before, after]}: members of nested objects
// are named by their path joined with "." ("limits.cpk"); lists and other
// values are compared whole; a member only one side has stands with null
// on the other. Order: after's members in its order, then those only
// before has. A text that is not an object reads as an empty object
// ("" for a row not there). "" when nothing differs.
std::string ChangesText(std::string_view before, std::string_view after);

// How the object of a row names `column`: its API name (drawing_no →
// drawingNo), or "" for a column it never shows (the row's identity and
// creation time, stored snapshots and documents, secrets). Shared by the
// PostgreSQL store, which reads its rows the same way.
std::string RowMemberName(std::string_view column);
// True for a column stored as 0/1 that the object shows as true/false.
bool IsFlagColumn(std::string_view column);

// f, made to put into audit.Changes the columns of the row `id` of `table`
// that it changed (read before and after f on f's connection, in f's
// transaction); with no action in `audit`, f alone. Hand the result to
// WithAuditedTx(audit, …), which copies the entry once f has run; `audit`
// must outlive the call.
template <class F>
auto WithRowChanges(AuditEntry& audit, std::string_view table, int64_t id, F f) {
  using R = std::invoke_result_t<F&, sqlite::Connection&>;
  return [&audit, table, id, f = std::move(f)](sqlite::Connection& c) mutable -> R {
    if (audit.Action.empty()) return f(c);
    auto before = ReadRowJSON(c, table, id);
    if (!before) return before.error();
    R result = f(c);
    if (!result.ok()) return result;
    auto after = ReadRowJSON(c, table, id);
    if (!after) return after.error();
    audit.Changes = ChangesText(*before, *after);
    return result;
  };
}

}  // namespace store::detail
