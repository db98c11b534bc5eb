#include "json/json.h"

#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "util/format.h"
#include "util/shortest.h"
#include "util/utf8.h"

namespace json {

namespace {

void WriteString(std::string& out, const std::string& s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  const std::string text = util::ValidUtf8(s) ? std::string() : util::ToValidUtf8(s);
  const std::string& src = text.empty() ? s : text;
  for (unsigned char c : src) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Plain digits for 1e-6 <= |v| < 1e21, exponent form outside (1e-7, 1e+21).
void WriteDouble(std::string& out, double v) {
  util::ShortestDigits d = util::ToShortestDigits(v);
  double a = std::fabs(v);
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    out += util::FormatExponent(d, 1);
  } else {
    out += util::FormatPlain(d);
  }
}

util::Status WriteValue(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      out += "null";
      return {};
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return {};
    case Json::value_t::number_integer:
      out += std::to_string(v.get<int64_t>());
      return {};
    case Json::value_t::number_unsigned:
      out += std::to_string(v.get<uint64_t>());
      return {};
    case Json::value_t::number_float: {
      double d = v.get<double>();
      if (!std::isfinite(d)) return util::Error("json: неподдерживаемое значение: " + util::FormatG(d));
      WriteDouble(out, d);
      return {};
    }
    case Json::value_t::string:
      WriteString(out, v.get_ref<const std::string&>());
      return {};
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& e : v) {
        if (!first) out += ',';
        first = false;
        if (auto st = WriteValue(out, e); !st) return st;
      }
      out += ']';
      return {};
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        WriteString(out, it.key());
        out += ':';
        if (auto st = WriteValue(out, it.value()); !st) return st;
      }
      out += '}';
      return {};
    }
    default:  // binary, discarded: never built by the system
      return util::Error("json: неподдерживаемый тип значения");
  }
}

// Drops the library's "[json.exception.parse_error.101] " tag.
std::string WithoutTag(std::string msg) {
  if (!msg.empty() && msg[0] == '[') {
    size_t close = msg.find("] ");
    if (close != std::string::npos) msg = msg.substr(close + 2);
  }
  return msg;
}

// Builds the tree from the parser's events, refusing a text over its limits
// before the offending value is added. Parents are held by pointer while
// their children are built: a parent changes only after its child has
// ended, so the pointers stay valid.
class TreeBuilder {
 public:
  TreeBuilder(Json& root, const ReadLimits& limits) : root_(root), limits_(limits) {}

  bool null() { return Charge(1) && Place(nullptr); }
  bool boolean(bool v) { return Charge(1) && Place(v); }
  bool number_integer(Json::number_integer_t v) { return Charge(1) && Place(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return Charge(1) && Place(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return Charge(1) && Place(v); }
  bool string(std::string& v) { return Charge(kBoxed) && Place(std::move(v)); }
  bool binary(Json::binary_t& v) { return Charge(kBoxed) && Place(std::move(v)); }

  bool start_object(size_t) { return Open(Json::value_t::object); }
  bool start_array(size_t) { return Open(Json::value_t::array); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(std::string& k) {
    Frame& top = stack_.back();
    Json::object_t& obj = *top.Value->get_ptr<Json::object_t*>();
    if (Json* found = top.Find(obj, k)) {
      member_ = found;
      return true;
    }
    if (!Charge(kBoxed)) return false;
    static_cast<Json::object_t::Container&>(obj).emplace_back(std::move(k), Json());
    top.Added(obj);
    member_ = &obj.back().second;
    return true;
  }

  template <class Exception>
  bool parse_error(size_t, const std::string&, const Exception& e) {
    error_ = WithoutTag(e.what());
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  // A string, array, object or member costs as much as four numbers.
  static constexpr size_t kBoxed = 4;
  // Objects up to this many members are searched member by member.
  static constexpr size_t kIndexFrom = 16;

  // An open array or object; an object of many members gets an index of
  // its keys (hash → member's position).
  struct Frame {
    Json* Value;
    std::unique_ptr<std::unordered_multimap<size_t, size_t>> Index;

    Json* Find(Json::object_t& obj, const std::string& k) {
      if (!Index) {
        for (auto& [name, v] : obj)
          if (name == k) return &v;
        return nullptr;
      }
      auto [first, last] = Index->equal_range(std::hash<std::string>{}(k));
      for (auto it = first; it != last; ++it)
        if (auto& m = obj.begin()[it->second]; m.first == k) return &m.second;
      return nullptr;
    }
    void Added(const Json::object_t& obj) {
      if (!Index) {
        if (obj.size() < kIndexFrom) return;
        Index = std::make_unique<std::unordered_multimap<size_t, size_t>>();
        for (size_t i = 0; i < obj.size(); ++i) Index->emplace(std::hash<std::string>{}(obj.begin()[i].first), i);
        return;
      }
      Index->emplace(std::hash<std::string>{}(obj.back().first), obj.size() - 1);
    }
  };

  bool Charge(size_t units) {
    if (units > limits_.MaxUnits - units_) {
      error_ = UnitsMessage(limits_);
      return false;
    }
    units_ += units;
    return true;
  }

  // Adds a value made from v as the root, the next element of the open
  // array or the value of the member just named.
  template <class V>
  Json* Place(V&& v) {
    if (stack_.empty()) {
      root_ = Json(std::forward<V>(v));
      return &root_;
    }
    Json& top = *stack_.back().Value;
    if (top.is_array()) {
      auto& arr = *top.get_ptr<Json::array_t*>();
      arr.emplace_back(std::forward<V>(v));
      return &arr.back();
    }
    *member_ = Json(std::forward<V>(v));
    return member_;
  }

  bool Open(Json::value_t type) {
    if (stack_.size() >= limits_.MaxDepth) {
      error_ = DepthMessage(limits_);
      return false;
    }
    if (!Charge(kBoxed)) return false;
    stack_.push_back(Frame{Place(type), nullptr});
    return true;
  }

  bool Close() {
    stack_.pop_back();
    return true;
  }

  Json& root_;
  const ReadLimits& limits_;
  std::vector<Frame> stack_;
  Json* member_ = nullptr;
  size_t units_ = 0;
  std::string error_;
};

}  // namespace

util::Result<std::string> Write(const Json& v) {
  std::string out;
  if (auto st = WriteValue(out, v); !st) return st.error();
  return out;
}

void Dispose(Json& v) {
  if (!v.is_structured()) {
    v = nullptr;
    return;
  }
  // Containers in an order where each comes before those inside it.
  std::vector<Json*> containers{&v};
  for (size_t i = 0; i < containers.size(); ++i) {
    Json& c = *containers[i];
    if (c.is_array()) {
      for (Json& e : *c.get_ptr<Json::array_t*>())
        if (e.is_structured()) containers.push_back(&e);
    } else {
      for (auto& member : *c.get_ptr<Json::object_t*>())
        if (member.second.is_structured()) containers.push_back(&member.second);
    }
  }
  // From the innermost: each container emptied holds only scalars and
  // empty containers by then.
  for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
    Json& c = **it;
    if (c.is_array()) {
      c.get_ptr<Json::array_t*>()->clear();
    } else {
      c.get_ptr<Json::object_t*>()->clear();
    }
  }
  v = nullptr;
}

std::string DepthMessage(const ReadLimits& limits) {
  return "вложенность массивов и объектов глубже " + std::to_string(limits.MaxDepth) + " уровней";
}

std::string UnitsMessage(const ReadLimits& limits) {
  return "слишком много элементов: больше " + std::to_string(limits.MaxUnits) +
         " единиц (число — 1, строка, массив, объект и поле объекта — 4)";
}

util::Result<Json> ReadFirst(std::string_view text, const ReadLimits& limits) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  if (i == text.size()) return util::Error("пустое тело запроса");
  Json result;
  TreeBuilder builder(result, limits);
  try {
    // strict = false: parsing stops after the first complete value.
    if (!Json::sax_parse(text.substr(i), &builder, nlohmann::detail::input_format_t::json, false)) {
      Dispose(result);
      return util::Error(builder.error());
    }
  } catch (const nlohmann::json::exception& e) {
    return util::Error(WithoutTag(e.what()));
  }
  return result;
}

}  // namespace json
