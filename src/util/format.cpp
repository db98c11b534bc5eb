#include "util/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "util/shortest.h"

namespace util {

FormatArg::FormatArg(double v) : text_(FormatG(v)) {}

std::string FormatArgs(std::string_view fmt, const FormatArg* args, size_t n, const ErrorClass** wrapped) {
  std::string out;
  out.reserve(fmt.size() + 16);
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%' || i + 1 == fmt.size()) {
      out += c;
      continue;
    }
    char verb = fmt[++i];
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (next >= n) {
      out += "%!";
      out += verb;
      out += "(MISSING)";
      continue;
    }
    const FormatArg& a = args[next++];
    switch (verb) {
      case 'q':
        out += Quote(a.Text());
        break;
      case 'w':
        if (wrapped != nullptr && *wrapped == nullptr) *wrapped = a.Class();
        out += a.Text();
        break;
      default:  // s, d, v
        out += a.Text();
        break;
    }
  }
  return out;
}

std::string Quote(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\a':
        out += "\\a";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\v':
        out += "\\v";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
      continue;
    }
    // C1 control characters arrive as the two-byte UTF-8 sequence C2 80..9F.
    if (c == 0xC2 && i + 1 < s.size()) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      if (d >= 0x80 && d <= 0x9F) {
        out += "\\u00";
        out += hex[d >> 4];
        out += hex[d & 15];
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  out += '"';
  return out;
}

std::string FormatG(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  ShortestDigits d = ToShortestDigits(v);
  int exp = d.Point - 1;  // exponent of the first digit
  if (exp < -4 || exp >= 6) return FormatExponent(d, /*minExpDigits=*/2);
  return FormatPlain(d);
}

}  // namespace util
