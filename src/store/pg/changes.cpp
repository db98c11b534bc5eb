#include "store/pg/changes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "store/pg/row_reader.h"

namespace store::pg {

namespace {

using Json = nlohmann::ordered_json;

// A real as SQLite writes it into JSON: 15 significant digits. The value
// read back from that text is what the file store's record holds.
double AsSqliteWrites(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", v);
  return std::strtod(text, nullptr);
}

}  // namespace

util::Result<std::string> ReadRowJSON(Connection& c, std::string_view table, int64_t id) {
  // The columns in their order with their types and the row's values as
  // text (numbers as the server writes them exactly); no row, no rows.
  const std::string quoted = "\"" + std::string(table) + "\"";
  auto rows = c.QueryValues(
      "SELECT a.attname, format_type(a.atttypid, NULL), to_json(r) ->> a.attname FROM pg_attribute a, "
      "(SELECT * FROM " +
          quoted +
          " WHERE id = $1) r "
          "WHERE a.attrelid = $2::regclass AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
      id, quoted);
  if (!rows) return rows.error();
  if (rows->Count() == 0) return std::string();
  Json row = Json::object();
  for (int i = 0; i < rows->Count(); ++i) {
    RowReader r(*rows, i);
    const std::string column = r.Text(0), type = r.Text(1);
    const std::optional<std::string> value = r.OptionalText(2);
    if (!r.Ok()) return r.Error();
    auto member = store::detail::MemberOfColumn(column);
    if (!member) continue;
    Json& out = row[member->Name];
    if (member->Flag) {
      // As the file store's CASE: anything but a non-zero number is false.
      out = value.has_value() && std::strtoll(value->c_str(), nullptr, 10) != 0;
    } else if (!value) {
      out = nullptr;
    } else if (type == "bigint") {
      out = static_cast<int64_t>(std::strtoll(value->c_str(), nullptr, 10));
    } else if (type == "double precision") {
      const double v = std::strtod(value->c_str(), nullptr);
      // SQLite keeps no NaN (it stores NULL); an infinity it writes as
      // "Inf", which is no JSON: the row then reads as no object at all.
      if (std::isnan(v)) {
        out = nullptr;
      } else if (std::isinf(v)) {
        return std::string("{}");
      } else {
        out = AsSqliteWrites(v);
      }
    } else {
      out = *value;
    }
  }
  return row.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace store::pg
