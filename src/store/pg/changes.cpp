/*
 * Builds the JSON text of one table row for the audit's changed columns. It asks
 * information_schema for the table's columns in their defined order, classes each SQL type as
 * integer, real or text, reads every column of the row cast to text, and gives the names, kinds
 * and values to detail::RowJSON.
 */
#include "store/pg/changes.h"

#include <vector>

namespace store::pg {

util::Result<std::string> ReadRowJSON(Connection& c, std::string_view table, int64_t id) {
  auto columns = c.QueryValues(
      "SELECT column_name, data_type FROM information_schema.columns "
      "WHERE table_schema = current_schema() AND table_name = $1 ORDER BY ordinal_position",
      table);
  if (!columns) return columns.error();
  std::vector<store::detail::ColumnValue> row;
  std::string select;
  for (int i = 0; i < columns->Count(); ++i) {
    auto name = columns->Get<std::string>(i, 0);
    auto type = columns->Get<std::string>(i, 1);
    if (!name) return name.error();
    if (!type) return type.error();
    store::detail::ColumnType kind = store::detail::ColumnType::Text;
    if (*type == "bigint" || *type == "integer" || *type == "smallint") kind = store::detail::ColumnType::Integer;
    if (*type == "double precision" || *type == "real") kind = store::detail::ColumnType::Real;
    // Names come from the schema and are quoted as identifiers.
    select += (select.empty() ? "\"" : ", \"") + *name + "\"::text";
    row.push_back({std::move(*name), kind, std::nullopt});
  }
  auto values = c.QueryValues("SELECT " + select + " FROM \"" + std::string(table) + "\" WHERE id = $1", id);
  if (!values) return values.error();
  // No row with this id gives "", so the after-read of a deleted row yields an empty state.
  if (values->Count() == 0) return std::string();
  for (size_t i = 0; i < row.size(); ++i) {
    auto v = values->Get<std::optional<std::string>>(0, static_cast<int>(i));
    if (!v) return v.error();
    row[i].Value = std::move(*v);
  }
  return store::detail::RowJSON(row);
}

}  // namespace store::pg
