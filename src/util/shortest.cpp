#include "util/shortest.h"

#include <charconv>
#include <cstdlib>

namespace util {

ShortestDigits ToShortestDigits(double v) {
  ShortestDigits out;
  char buf[64];
  // Scientific shortest form: [-]d[.ddd]e±XX
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  size_t i = 0;
  if (s[i] == '-') {
    out.Negative = true;
    ++i;
  }
  size_t e = s.find('e');
  for (; i < e; ++i)
    if (s[i] != '.') out.Digits += s[i];
  int exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  while (out.Digits.size() > 1 && out.Digits.back() == '0') out.Digits.pop_back();
  if (out.Digits == "0") {
    out.Point = 1;
    return out;
  }
  out.Point = exp + 1;
  return out;
}

std::string FormatPlain(const ShortestDigits& d) {
  std::string out = d.Negative ? "-" : "";
  const std::string& g = d.Digits;
  int n = static_cast<int>(g.size());
  if (d.Point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-d.Point), '0');
    out += g;
  } else if (d.Point >= n) {
    out += g;
    out.append(static_cast<size_t>(d.Point - n), '0');
  } else {
    out += g.substr(0, static_cast<size_t>(d.Point));
    out += '.';
    out += g.substr(static_cast<size_t>(d.Point));
  }
  return out;
}

std::string FormatExponent(const ShortestDigits& d, int minExpDigits) {
  std::string out = d.Negative ? "-" : "";
  out += d.Digits[0];
  if (d.Digits.size() > 1) {
    out += '.';
    out += d.Digits.substr(1);
  }
  int exp = d.Digits == "0" ? 0 : d.Point - 1;
  out += 'e';
  out += exp < 0 ? '-' : '+';
  std::string e = std::to_string(exp < 0 ? -exp : exp);
  while (static_cast<int>(e.size()) < minExpDigits) e.insert(e.begin(), '0');
  out += e;
  return out;
}

}  // namespace util
