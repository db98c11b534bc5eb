#include "compute/capability.h"

#include <cmath>
#include <limits>

#include "compute/types.h"

namespace compute {

double CapabilityMin(double upper, double lower) {
  constexpr double kNegInf = -std::numeric_limits<double>::infinity();
  if (upper == kNegInf || lower == kNegInf) return kNegInf;
  if (std::isnan(upper) || std::isnan(lower)) return std::numeric_limits<double>::quiet_NaN();
  return upper < lower ? upper : lower;
}

Sides ToleranceSides(const Tolerances& tol) {
  if (tol.HasUSL && tol.HasLSL) {
    const bool ok = tol.USL > tol.LSL;
    return {ok, ok};
  }
  return {tol.HasUSL, tol.HasLSL};
}

double SidedMin(const Tolerances& tol, double upper, double lower) {
  if (tol.HasUSL && tol.HasLSL) return CapabilityMin(upper, lower);
  if (tol.HasUSL) return upper;
  if (tol.HasLSL) return lower;
  return std::numeric_limits<double>::quiet_NaN();
}

std::string_view GradeCpk(double cpk, double excellent, double acceptable, double warning) {
  if (cpk >= excellent) return kStatusExcellent;
  if (cpk >= acceptable) return kStatusAcceptable;
  if (cpk >= warning) return kStatusWarning;
  return kStatusCritical;
}

}  // namespace compute
