// The changed fields an audit record keeps: {field: [before, after]} of two
// versions of a row or of the configuration document.
//
// Rows are read as JSON objects of their columns (SQLite's own json_object),
// named as the API names them (drawing_no → drawingNo); the row id, the
// creation time, stored snapshots and secrets (secret_hash) are never part
// of them. Columns that hold flags (active) read as true/false.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/records.h"
#include "store/sqlite.h"
#include "util/error.h"

namespace store::detail {

// The row of `table` (a fixed name from the store's own code) with this id
// as JSON object text; "" when there is no such row. Failures: the
// database's error, unchanged.
util::Result<std::string> ReadRowJSON(sqlite::Connection& c, std::string_view table, int64_t id);

// One column of a row read from a database that has no json_object: its
// name, its value as the database writes it (an empty optional for NULL)
// and how to read that text.
enum class ColumnType { Integer, Real, Text };
struct ColumnValue {
  std::string Name;
  ColumnType Type = ColumnType::Text;
  std::optional<std::string> Value;
};

// The row as ReadRowJSON gives it, from its columns in table order: the
// same text for the same values (reals written with 15 significant digits,
// as SQLite's json_object writes them).
std::string RowJSON(const std::vector<ColumnValue>& columns);

// The members whose values differ between the JSON objects `before` and
// `after` as the text {name: [before, after]}: members of nested objects
// are named by their path joined with "." ("limits.cpk"); lists and other
// values are compared whole; a member only one side has stands with null
// on the other. Order: after's members in its order, then those only
// before has. A text that is not an object reads as an empty object
// ("" for a row not there). "" when nothing differs.
std::string ChangesText(std::string_view before, std::string_view after);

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
