// Strict decoding of JSON objects into records.
//
// ObjectReader reads the members a record defines, refuses wrong types (no
// true→1, no 1.5→integer, no number→text) and, in finish(), any member the
// record does not have. A JSON null leaves the target unchanged (it is how
// clients send "not set"); for std::optional targets null means empty.
// The first fault is kept; later reads are skipped; finish() reports it.
//
//   json::ObjectReader r(value);
//   r.field("values", req.values);
//   r.field("usl", req.usl);
//   if (auto st = r.finish(); !st) return st.error();
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace json {

using Json = nlohmann::ordered_json;

// Whether finish() refuses members the record does not define (the API's
// rule) or lets them pass (the workbook requests, which ignore them).
enum class UnknownMembers { Refuse, Ignore };

class ObjectReader {
 public:
  // value must be an object (or null, which decodes as an empty object).
  explicit ObjectReader(const Json& value, std::string prefix = "");

  void Field(std::string_view name, double& out);
  void Field(std::string_view name, int64_t& out);
  void Field(std::string_view name, int& out);
  void Field(std::string_view name, bool& out);
  void Field(std::string_view name, std::string& out);
  void Field(std::string_view name, std::optional<double>& out);
  void Field(std::string_view name, std::optional<int64_t>& out);
  void Field(std::string_view name, std::optional<std::string>& out);
  void Field(std::string_view name, std::vector<double>& out);
  void Field(std::string_view name, std::vector<int64_t>& out);
  void Field(std::string_view name, std::vector<std::string>& out);
  void Field(std::string_view name, std::vector<std::vector<double>>& out);
  // Any other member: the callback decodes the (non-null) value itself.
  void Field(std::string_view name, const std::function<util::Status(const Json&, const std::string& path)>& decode);

  // Whether the member is present with a non-null value.
  bool Has(std::string_view name) const;
  // The first fault, or (Refuse) the first member the record does not define.
  util::Status Finish(UnknownMembers unknown = UnknownMembers::Refuse);

 private:
  const Json* Find(std::string_view name);
  void Fail(std::string message);

  const Json& value_;
  std::string prefix_;
  std::vector<std::string> seen_;
  std::optional<util::Error> error_;
};

// Typed readers for single values (used by callbacks for nested lists).
util::Result<double> AsNumber(const Json& v, const std::string& path);
util::Result<int64_t> AsInteger(const Json& v, const std::string& path);
util::Result<std::string> AsText(const Json& v, const std::string& path);
util::Result<bool> AsBool(const Json& v, const std::string& path);

// Russian name of a JSON value's type: "объект", "массив", "строка", "число",
// "логическое значение", "null".
std::string TypeName(const Json& v);

}  // namespace json
