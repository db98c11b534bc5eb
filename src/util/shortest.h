// Shortest round-trip decimal digits of a double and the two ways of writing
// them. Shared by the message formats (%v) and the JSON writer.
#pragma once

#include <string>

namespace util {

// v == ±0.digits × 10^point, digits without leading or trailing zeros
// ("0" for zero). Only for finite values.
struct ShortestDigits {
  bool Negative = false;
  std::string Digits;
  int Point = 0;
};

ShortestDigits ToShortestDigits(double v);

// -123.45, 0.00012, 1200 (no exponent).
std::string FormatPlain(const ShortestDigits& d);
// -1.2345e+02; the exponent has at least minExpDigits digits.
std::string FormatExponent(const ShortestDigits& d, int minExpDigits);

}  // namespace util
