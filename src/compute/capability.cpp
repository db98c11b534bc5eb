#include "compute/capability.h"

#include <cmath>
#include <limits>

#include "compute/types.h"

namespace compute {

double capabilityMin(double upper, double lower) {
  constexpr double kNegInf = -std::numeric_limits<double>::infinity();
  if (upper == kNegInf || lower == kNegInf) return kNegInf;
  if (std::isnan(upper) || std::isnan(lower)) return std::numeric_limits<double>::quiet_NaN();
  return upper < lower ? upper : lower;
}

std::string_view gradeCpk(double cpk, double excellent, double acceptable, double warning) {
  if (cpk >= excellent) return kStatusExcellent;
  if (cpk >= acceptable) return kStatusAcceptable;
  if (cpk >= warning) return kStatusWarning;
  return kStatusCritical;
}

}  // namespace compute
