#include "store/pg/changes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "store/pg/row_reader.h"

namespace store::pg {

namespace {

using Json = nlohmann::ordered_json;

struct Column {
  std::string Name;
  std::string Member;
  std::string Type;  // as information_schema spells it: "bigint", "text", "double precision"
};

// The columns of `table` an audit record shows, in the table's order.
util::Result<std::vector<Column>> ShownColumns(Connection& c, std::string_view table) {
  auto rows = c.QueryValues(
      "SELECT column_name, data_type FROM information_schema.columns "
      "WHERE table_schema = current_schema() AND table_name = $1 ORDER BY ordinal_position",
      table);
  if (!rows) return rows.error();
  auto all = ReadAll<Column>(*rows, [](RowReader& r) { return Column{r.Text(0), "", r.Text(1)}; });
  if (!all) return all.error();
  std::vector<Column> shown;
  for (Column& col : *all) {
    col.Member = store::detail::RowMemberName(col.Name);
    if (!col.Member.empty()) shown.push_back(std::move(col));
  }
  return shown;
}

// A real as the file's JSON writes it: 15 significant digits; a value JSON
// cannot hold as null.
Json RealValue(double v) {
  if (!std::isfinite(v)) return nullptr;
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", v);
  return std::strtod(text, nullptr);
}

}  // namespace

util::Result<std::string> ReadRowJSON(Connection& c, std::string_view table, int64_t id) {
  auto columns = ShownColumns(c, table);
  if (!columns) return columns.error();
  std::string select;
  // Names come from the schema and are quoted as identifiers.
  for (const Column& col : *columns) select += (select.empty() ? "\"" : ", \"") + col.Name + "\"";
  auto rows = c.QueryValues("SELECT " + select + " FROM \"" + std::string(table) + "\" WHERE id = $1", id);
  if (!rows) return rows.error();
  if (rows->Count() == 0) return std::string();

  RowReader r(*rows, 0);
  Json object = Json::object();
  for (int i = 0; i < static_cast<int>(columns->size()); ++i) {
    const Column& col = (*columns)[i];
    Json& member = object[col.Member];
    if (rows->IsNull(0, i)) continue;  // stays null
    if (store::detail::IsFlagColumn(col.Name)) {
      member = r.Flag(i);
    } else if (col.Type == "bigint" || col.Type == "integer") {
      member = r.Int(i);
    } else if (col.Type == "double precision" || col.Type == "real") {
      member = RealValue(r.Real(i));
    } else {
      member = r.Text(i);
    }
  }
  if (!r.Ok()) return r.Error();
  // Every number put in is finite.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace store::pg
