#include "util/shortest.h"

#include <charconv>
#include <cstdlib>

namespace util {

ShortestDigits shortestDigits(double v) {
  ShortestDigits out;
  char buf[64];
  // Scientific shortest form: [-]d[.ddd]e±XX
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  size_t i = 0;
  if (s[i] == '-') {
    out.negative = true;
    ++i;
  }
  size_t e = s.find('e');
  for (; i < e; ++i)
    if (s[i] != '.') out.digits += s[i];
  int exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  if (out.digits == "0") {
    out.point = 1;
    return out;
  }
  out.point = exp + 1;
  return out;
}

std::string formatPlain(const ShortestDigits& d) {
  std::string out = d.negative ? "-" : "";
  const std::string& g = d.digits;
  int n = static_cast<int>(g.size());
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-d.point), '0');
    out += g;
  } else if (d.point >= n) {
    out += g;
    out.append(static_cast<size_t>(d.point - n), '0');
  } else {
    out += g.substr(0, static_cast<size_t>(d.point));
    out += '.';
    out += g.substr(static_cast<size_t>(d.point));
  }
  return out;
}

std::string formatExponent(const ShortestDigits& d, int minExpDigits) {
  std::string out = d.negative ? "-" : "";
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  int exp = d.digits == "0" ? 0 : d.point - 1;
  out += 'e';
  out += exp < 0 ? '-' : '+';
  std::string e = std::to_string(exp < 0 ? -exp : exp);
  while (static_cast<int>(e.size()) < minExpDigits) e.insert(e.begin(), '0');
  out += e;
  return out;
}

}  // namespace util
