#include "store/changes.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

namespace store::detail {

namespace {

using Json = nlohmann::ordered_json;

// Columns an audit record never shows: the row's identity and creation
// time (fixed), whole documents, and secrets.
constexpr std::string_view kHidden[] = {"id", "created_at", "snapshot_json", "secret_hash", "json"};
// Columns stored as 0/1 that mean yes/no.
constexpr std::string_view kFlags[] = {"active"};

template <size_t N>
bool In(const std::string_view (&list)[N], std::string_view name) {
  for (std::string_view item : list)
    if (item == name) return true;
  return false;
}

// drawing_no → drawingNo.
std::string CamelName(std::string_view column) {
  std::string out;
  bool upper = false;
  for (char ch : column) {
    if (ch == '_') {
      upper = true;
      continue;
    }
    out += upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    upper = false;
  }
  return out;
}

// The text as an object; anything else (a missing row, damaged text) as {}.
Json ObjectOf(std::string_view text) {
  if (text.empty()) return Json::object();
  Json v = Json::parse(text, nullptr, false);
  return v.is_object() ? v : Json::object();
}

void Collect(const Json& before, const Json& after, const std::string& path, Json& out) {
  auto name = [&path](const std::string& key) { return path.empty() ? key : path + "." + key; };
  static const Json kMissing;  // a member one side lacks reads as null
  for (const auto& [key, value] : after.items()) {
    auto it = before.find(key);
    const Json& was = it == before.end() ? kMissing : *it;
    if (value.is_object() && was.is_object()) {
      Collect(was, value, name(key), out);
    } else if (was != value) {
      out[name(key)] = Json::array({was, value});
    }
  }
  for (const auto& [key, value] : before.items()) {
    if (!after.contains(key) && !value.is_null()) out[name(key)] = Json::array({value, nullptr});
  }
}

}  // namespace

util::Result<std::string> ReadRowJSON(sqlite::Connection& c, std::string_view table, int64_t id) {
  auto columns = c.Prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
  if (!columns) return columns.error();
  columns->Bind(1, table);
  std::vector<std::string> names;
  for (;;) {
    auto step = columns->Next();
    if (!step) return step.error();
    if (*step == sqlite::Step::Done) break;
    names.push_back(columns->Column<std::string>(0));
  }
  std::string select;
  for (const std::string& column : names) {
    if (In(kHidden, column)) continue;
    // Names come from the schema and are quoted as identifiers.
    const std::string value = In(kFlags, column) ? "json(CASE WHEN \"" + column + "\" THEN 'true' ELSE 'false' END)"
                                                 : "\"" + column + "\"";
    select += (select.empty() ? "" : ", ") + std::string("'") + CamelName(column) + "', " + value;
  }
  auto row = c.Prepare("SELECT json_object(" + select + ") FROM \"" + std::string(table) + "\" WHERE id = ?");
  if (!row) return row.error();
  row->Bind(1, id);
  auto step = row->Next();
  if (!step) return step.error();
  if (*step == sqlite::Step::Done) return std::string();
  return row->Column<std::string>(0);
}

std::string RowJSON(const std::vector<ColumnValue>& columns) {
  Json row = Json::object();
  for (const ColumnValue& column : columns) {
    if (In(kHidden, column.Name)) continue;
    Json& value = row[CamelName(column.Name)];
    if (!column.Value) continue;  // null
    const std::string& text = *column.Value;
    if (In(kFlags, column.Name)) {
      value = text != "0";
    } else if (column.Type == ColumnType::Integer) {
      value = Json::parse(text, nullptr, false);
    } else if (column.Type == ColumnType::Real) {
      // The double as SQLite's json_object writes it: 15 significant digits,
      // then read back as ChangesText reads it.
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.15g", std::strtod(text.c_str(), nullptr));
      value = Json::parse(buf, nullptr, false);
      if (value.is_number_integer() || value.is_number_unsigned()) value = value.get<double>();
    } else {
      value = text;
    }
    if (value.is_discarded()) value = nullptr;
  }
  return row.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ChangesText(std::string_view before, std::string_view after) {
  Json out = Json::object();
  Collect(ObjectOf(before), ObjectOf(after), "", out);
  if (out.empty()) return "";
  // The values came from JSON texts: every number in them is finite.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace store::detail
