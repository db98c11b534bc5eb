#include "json/decode.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "util/format.h"

namespace json {

namespace {

std::string memberPath(const std::string& prefix, std::string_view name) {
  return prefix.empty() ? std::string(name) : prefix + "." + std::string(name);
}

util::Error typeError(const Json& v, const std::string& path, std::string_view want) {
  return util::errorf("поле %q: ожидается %s, получено: %s", path, want, typeName(v));
}

}  // namespace

std::string typeName(const Json& v) {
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

util::Result<double> asNumber(const Json& v, const std::string& path) {
  if (!v.is_number()) return typeError(v, path, "число");
  return v.get<double>();
}

util::Result<int64_t> asInteger(const Json& v, const std::string& path) {
  // Unsigned first: the library counts unsigned values as integers too.
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(u);
    return util::errorf("поле %q: число вне диапазона целых", path);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) return util::errorf("поле %q: ожидается целое число", path);
  return typeError(v, path, "целое число");
}

util::Result<std::string> asText(const Json& v, const std::string& path) {
  if (!v.is_string()) return typeError(v, path, "строка");
  return v.get<std::string>();
}

util::Result<bool> asBool(const Json& v, const std::string& path) {
  if (!v.is_boolean()) return typeError(v, path, "логическое значение");
  return v.get<bool>();
}

ObjectReader::ObjectReader(const Json& value, std::string prefix) : value_(value), prefix_(std::move(prefix)) {
  if (!value_.is_object() && !value_.is_null()) {
    std::string where = prefix_.empty() ? "тело запроса" : util::format("поле %q", prefix_);
    error_ = util::errorf("%s: ожидается объект, получено: %s", where, typeName(value_));
  }
}

const Json* ObjectReader::find(std::string_view name) {
  seen_.emplace_back(name);
  if (error_ || !value_.is_object()) return nullptr;
  auto it = value_.find(name);
  if (it == value_.end() || it->is_null()) return nullptr;
  return &*it;
}

bool ObjectReader::has(std::string_view name) const {
  if (!value_.is_object()) return false;
  auto it = value_.find(name);
  return it != value_.end() && !it->is_null();
}

void ObjectReader::fail(std::string message) {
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
util::Result<std::vector<T>> asList(const Json& v, const std::string& path, F convert) {
  if (!v.is_array()) return typeError(v, path, "массив");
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
  void ObjectReader::field(std::string_view name, T& out) {                \
    readInto(find(name), memberPath(prefix_, name), out, CONVERT, error_); \
  }

KV_FIELD(double, asNumber)
KV_FIELD(int64_t, asInteger)
KV_FIELD(bool, asBool)
KV_FIELD(std::string, asText)
KV_FIELD(std::optional<double>, asNumber)
KV_FIELD(std::optional<int64_t>, asInteger)
KV_FIELD(std::optional<std::string>, asText)
#undef KV_FIELD

void ObjectReader::field(std::string_view name, int& out) {
  int64_t wide = out;
  const Json* v = find(name);
  readInto(v, memberPath(prefix_, name), wide, asInteger, error_);
  if (v == nullptr || error_) return;
  if (wide < INT32_MIN || wide > INT32_MAX) {
    fail(util::format("поле %q: число вне диапазона целых", memberPath(prefix_, name)));
    return;
  }
  out = static_cast<int>(wide);
}

void ObjectReader::field(std::string_view name, std::vector<double>& out) {
  readInto(
      find(name), memberPath(prefix_, name), out,
      [](const Json& v, const std::string& p) { return asList<double>(v, p, asNumber); }, error_);
}

void ObjectReader::field(std::string_view name, std::vector<int64_t>& out) {
  readInto(
      find(name), memberPath(prefix_, name), out,
      [](const Json& v, const std::string& p) { return asList<int64_t>(v, p, asInteger); }, error_);
}

void ObjectReader::field(std::string_view name, std::vector<std::string>& out) {
  readInto(
      find(name), memberPath(prefix_, name), out,
      [](const Json& v, const std::string& p) { return asList<std::string>(v, p, asText); }, error_);
}

void ObjectReader::field(std::string_view name, std::vector<std::vector<double>>& out) {
  auto row = [](const Json& v, const std::string& p) { return asList<double>(v, p, asNumber); };
  readInto(
      find(name), memberPath(prefix_, name), out,
      [&](const Json& v, const std::string& p) { return asList<std::vector<double>>(v, p, row); }, error_);
}

void ObjectReader::field(std::string_view name,
                         const std::function<util::Status(const Json&, const std::string&)>& decode) {
  const Json* v = find(name);
  if (v == nullptr || error_) return;
  if (auto st = decode(*v, memberPath(prefix_, name)); !st) fail(st.error().message());
}

util::Status ObjectReader::finish(UnknownMembers unknown) {
  if (error_) return *error_;
  if (!value_.is_object() || unknown == UnknownMembers::Ignore) return {};
  for (auto it = value_.begin(); it != value_.end(); ++it) {
    if (std::find(seen_.begin(), seen_.end(), it.key()) == seen_.end())
      return util::errorf("неизвестное поле %q", memberPath(prefix_, it.key()));
  }
  return {};
}

}  // namespace json
