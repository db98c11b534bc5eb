// Reals in fixed-point notation with a decimal point whatever the process's
// locale (printf's %.Nf follows LC_NUMERIC, which a desktop toolkit may set).
#pragma once

#include <algorithm>
#include <charconv>
#include <string>

namespace report {

// v with exactly `decimals` digits after a point; "nan", "inf", "-inf" for
// the special values.
inline std::string Fixed(double v, int decimals) {
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "—";
  return std::string(buf, end);
}

// The same with a decimal comma, for numbers inside Russian texts: a text
// cell never mixes "0.358" into "(порог 0,752)".
inline std::string FixedComma(double v, int decimals) {
  std::string out = Fixed(v, decimals);
  std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

}  // namespace report
