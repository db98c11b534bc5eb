#include "store/pg/params.h"

#include <charconv>
#include <cmath>

namespace store::pg {

std::string DoubleText(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;  // 32 characters always hold the shortest form of a double
  return std::string(buf, end);
}

}  // namespace store::pg
