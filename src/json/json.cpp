#include "json/json.h"

#include <cmath>
#include <nlohmann/json.hpp>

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
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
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

}  // namespace

util::Result<std::string> write(const Json& v) {
  std::string out;
  if (auto st = writeValue(out, v); !st) return st.error();
  return out;
}

util::Result<Json> readFirst(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  if (i == text.size()) return util::Error("пустое тело запроса");
  Json result;
  try {
    nlohmann::detail::json_sax_dom_parser<Json> sax(result, true);
    // strict = false: parsing stops after the first complete value.
    Json::sax_parse(text.substr(i), &sax, nlohmann::detail::input_format_t::json, false);
  } catch (const nlohmann::json::exception& e) {
    std::string msg = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (!msg.empty() && msg[0] == '[') {
      size_t close = msg.find("] ");
      if (close != std::string::npos) msg = msg.substr(close + 2);
    }
    return util::Error(msg);
  }
  return result;
}

}  // namespace json
