#include "json/decode.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "util/format.h"

namespace json {

namespace {

std::string memberPath(const std::string& prefix, std::string_view name) {
  return prefix.empty() ? std::string(name) : prefix + "." + std::string(name);
}

util::Error TypeError(const Json& v, const std::string& path, std::string_view want) {
  return util::Errorf("поле %q: ожидается %s, получено: %s", path, want, TypeName(v));
}

}  // namespace

std::string TypeName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object:
      return "объект";
    case Json::value_t::array:
      return "массив";
    case Json::value_t::string:
      return "строка";
    case Json::value_t::boolean:
      return "логическое значение";
    case Json::value_t::null:
      return "null";
    case Json::value_t::number_float:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "число";
    default:
      return "значение";
  }
}

util::Result<double> AsNumber(const Json& v, const std::string& path) {
  if (!v.is_number()) return TypeError(v, path, "число");
  return v.get<double>();
}

util::Result<int64_t> AsInteger(const Json& v, const std::string& path) {
  // Unsigned first: the library counts unsigned values as integers too.
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(u);
    return util::Errorf("поле %q: число вне диапазона целых", path);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) return util::Errorf("поле %q: ожидается целое число", path);
  return TypeError(v, path, "целое число");
}

util::Result<std::string> AsText(const Json& v, const std::string& path) {
  if (!v.is_string()) return TypeError(v, path, "строка");
  return v.get<std::string>();
}

util::Result<bool> AsBool(const Json& v, const std::string& path) {
  if (!v.is_boolean()) return TypeError(v, path, "логическое значение");
  return v.get<bool>();
}

ObjectReader::ObjectReader(const Json& value, std::string prefix) : value_(value), prefix_(std::move(prefix)) {
  if (!value_.is_object() && !value_.is_null()) {
    std::string where = prefix_.empty() ? "тело запроса" : util::Format("поле %q", prefix_);
    error_ = util::Errorf("%s: ожидается объект, получено: %s", where, TypeName(value_));
  }
}

const Json* ObjectReader::Find(std::string_view name) {
  seen_.emplace_back(name);
  if (error_ || !value_.is_object()) return nullptr;
  auto it = value_.find(name);
  if (it == value_.end() || it->is_null()) return nullptr;
  return &*it;
}

bool ObjectReader::Has(std::string_view name) const {
  if (!value_.is_object()) return false;
  auto it = value_.find(name);
  return it != value_.end() && !it->is_null();
}

void ObjectReader::Fail(std::string message) {
  if (!error_) error_ = util::Error(std::move(message));
}

namespace {

template <typename T, typename F>
void readInto(const Json* v, const std::string& path, T& out, F convert, std::optional<util::Error>& err) {
  if (v == nullptr) return;
  auto r = convert(*v, path);
  if (!r) {
    if (!err) err = r.error();
    return;
  }
  out = std::move(*r);
}

template <typename T, typename F>
util::Result<std::vector<T>> AsList(const Json& v, const std::string& path, F convert) {
  if (!v.is_array()) return TypeError(v, path, "массив");
  std::vector<T> out;
  out.reserve(v.size());
  // The element's path is built only for the message of a fault: convert is
  // pure, so the faulty element is converted again with its full path.
  static const std::string kNoPath;
  size_t i = 0;
  for (const Json& e : v) {
    auto r = convert(e, kNoPath);
    if (!r) return convert(e, path + "[" + std::to_string(i) + "]").error();
    out.push_back(std::move(*r));
    ++i;
  }
  return out;
}

}  // namespace

#define KV_FIELD(T, CONVERT)                                               \
  void ObjectReader::Field(std::string_view name, T& out) {                \
    readInto(Find(name), memberPath(prefix_, name), out, CONVERT, error_); \
  }

KV_FIELD(double, AsNumber)
KV_FIELD(int64_t, AsInteger)
KV_FIELD(bool, AsBool)
KV_FIELD(std::string, AsText)
KV_FIELD(std::optional<double>, AsNumber)
KV_FIELD(std::optional<int64_t>, AsInteger)
KV_FIELD(std::optional<std::string>, AsText)
#undef KV_FIELD

void ObjectReader::Field(std::string_view name, int& out) {
  int64_t wide = out;
  const Json* v = Find(name);
  readInto(v, memberPath(prefix_, name), wide, AsInteger, error_);
  if (v == nullptr || error_) return;
  if (wide < INT32_MIN || wide > INT32_MAX) {
    Fail(util::Format("поле %q: число вне диапазона целых", memberPath(prefix_, name)));
    return;
  }
  out = static_cast<int>(wide);
}

void ObjectReader::Field(std::string_view name, std::vector<double>& out) {
  readInto(
      Find(name), memberPath(prefix_, name), out,
      [](const Json& v, const std::string& p) { return AsList<double>(v, p, AsNumber); }, error_);
}

void ObjectReader::Field(std::string_view name, std::vector<int64_t>& out) {
  readInto(
      Find(name), memberPath(prefix_, name), out,
      [](const Json& v, const std::string& p) { return AsList<int64_t>(v, p, AsInteger); }, error_);
}

void ObjectReader::Field(std::string_view name, std::vector<std::string>& out) {
  readInto(
      Find(name), memberPath(prefix_, name), out,
      [](const Json& v, const std::string& p) { return AsList<std::string>(v, p, AsText); }, error_);
}

void ObjectReader::Field(std::string_view name, std::vector<std::vector<double>>& out) {
  auto row = [](const Json& v, const std::string& p) { return AsList<double>(v, p, AsNumber); };
  readInto(
      Find(name), memberPath(prefix_, name), out,
      [&](const Json& v, const std::string& p) { return AsList<std::vector<double>>(v, p, row); }, error_);
}

void ObjectReader::Field(std::string_view name,
                         const std::function<util::Status(const Json&, const std::string&)>& decode) {
  const Json* v = Find(name);
  if (v == nullptr || error_) return;
  if (auto st = decode(*v, memberPath(prefix_, name)); !st) Fail(st.error().message());
}

util::Status ObjectReader::Finish(UnknownMembers unknown) {
  if (error_) return *error_;
  if (!value_.is_object() || unknown == UnknownMembers::Ignore) return {};
  for (auto it = value_.begin(); it != value_.end(); ++it) {
    if (std::find(seen_.begin(), seen_.end(), it.key()) == seen_.end())
      return util::Errorf("неизвестное поле %q", memberPath(prefix_, it.key()));
  }
  return {};
}

}  // namespace json
