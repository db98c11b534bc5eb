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

void writeString(std::string& out, const std::string& s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  const std::string text = util::validUtf8(s) ? std::string() : util::toValidUtf8(s);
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
void writeDouble(std::string& out, double v) {
  util::ShortestDigits d = util::shortestDigits(v);
  double a = std::fabs(v);
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    out += util::formatExponent(d, 1);
  } else {
    out += util::formatPlain(d);
  }
}

util::Status writeValue(std::string& out, const Json& v) {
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
      if (!std::isfinite(d)) return util::Error("json: неподдерживаемое значение: " + util::formatG(d));
      writeDouble(out, d);
      return {};
    }
    case Json::value_t::string:
      writeString(out, v.get_ref<const std::string&>());
      return {};
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& e : v) {
        if (!first) out += ',';
        first = false;
        if (auto st = writeValue(out, e); !st) return st;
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
        writeString(out, it.key());
        out += ':';
        if (auto st = writeValue(out, it.value()); !st) return st;
      }
      out += '}';
      return {};
    }
    default:  // binary, discarded: never built by the system
      return util::Error("json: неподдерживаемый тип значения");
  }
}

// Drops the library's "[json.exception.parse_error.101] " tag.
std::string withoutTag(std::string msg) {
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

  bool null() { return charge(1) && place(nullptr); }
  bool boolean(bool v) { return charge(1) && place(v); }
  bool number_integer(Json::number_integer_t v) { return charge(1) && place(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return charge(1) && place(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return charge(1) && place(v); }
  bool string(std::string& v) { return charge(kBoxed) && place(std::move(v)); }
  bool binary(Json::binary_t& v) { return charge(kBoxed) && place(std::move(v)); }

  bool start_object(size_t) { return open(Json::value_t::object); }
  bool start_array(size_t) { return open(Json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& k) {
    Frame& top = stack_.back();
    Json::object_t& obj = *top.value->get_ptr<Json::object_t*>();
    if (Json* found = top.find(obj, k)) {
      member_ = found;
      return true;
    }
    if (!charge(kBoxed)) return false;
    static_cast<Json::object_t::Container&>(obj).emplace_back(std::move(k), Json());
    top.added(obj);
    member_ = &obj.back().second;
    return true;
  }

  template <class Exception>
  bool parse_error(size_t, const std::string&, const Exception& e) {
    error_ = withoutTag(e.what());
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
    Json* value;
    std::unique_ptr<std::unordered_multimap<size_t, size_t>> index;

    Json* find(Json::object_t& obj, const std::string& k) {
      if (!index) {
        for (auto& [name, v] : obj)
          if (name == k) return &v;
        return nullptr;
      }
      auto [first, last] = index->equal_range(std::hash<std::string>{}(k));
      for (auto it = first; it != last; ++it)
        if (auto& m = obj.begin()[it->second]; m.first == k) return &m.second;
      return nullptr;
    }
    void added(const Json::object_t& obj) {
      if (!index) {
        if (obj.size() < kIndexFrom) return;
        index = std::make_unique<std::unordered_multimap<size_t, size_t>>();
        for (size_t i = 0; i < obj.size(); ++i) index->emplace(std::hash<std::string>{}(obj.begin()[i].first), i);
        return;
      }
      index->emplace(std::hash<std::string>{}(obj.back().first), obj.size() - 1);
    }
  };

  bool charge(size_t units) {
    if (units > limits_.maxUnits - units_) {
      error_ = unitsMessage(limits_);
      return false;
    }
    units_ += units;
    return true;
  }

  // Adds a value made from v as the root, the next element of the open
  // array or the value of the member just named.
  template <class V>
  Json* place(V&& v) {
    if (stack_.empty()) {
      root_ = Json(std::forward<V>(v));
      return &root_;
    }
    Json& top = *stack_.back().value;
    if (top.is_array()) {
      auto& arr = *top.get_ptr<Json::array_t*>();
      arr.emplace_back(std::forward<V>(v));
      return &arr.back();
    }
    *member_ = Json(std::forward<V>(v));
    return member_;
  }

  bool open(Json::value_t type) {
    if (stack_.size() >= limits_.maxDepth) {
      error_ = depthMessage(limits_);
      return false;
    }
    if (!charge(kBoxed)) return false;
    stack_.push_back(Frame{place(type), nullptr});
    return true;
  }

  bool close() {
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

util::Result<std::string> write(const Json& v) {
  std::string out;
  if (auto st = writeValue(out, v); !st) return st.error();
  return out;
}

void dispose(Json& v) {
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

std::string depthMessage(const ReadLimits& limits) {
  return "вложенность массивов и объектов глубже " + std::to_string(limits.maxDepth) + " уровней";
}

std::string unitsMessage(const ReadLimits& limits) {
  return "слишком много элементов: больше " + std::to_string(limits.maxUnits) +
         " единиц (число — 1, строка, массив, объект и поле объекта — 4)";
}

util::Result<Json> readFirst(std::string_view text, const ReadLimits& limits) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  if (i == text.size()) return util::Error("пустое тело запроса");
  Json result;
  TreeBuilder builder(result, limits);
  try {
    // strict = false: parsing stops after the first complete value.
    if (!Json::sax_parse(text.substr(i), &builder, nlohmann::detail::input_format_t::json, false)) {
      dispose(result);
      return util::Error(builder.error());
    }
  } catch (const nlohmann::json::exception& e) {
    return util::Error(withoutTag(e.what()));
  }
  return result;
}

}  // namespace json
