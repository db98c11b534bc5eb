#include "compute/overall.h"

#include <cmath>
#include <limits>

#include "compute/capability.h"
#include "compute/moments.h"
#include "compute/normality.h"

namespace compute {

void fillOverall(Result& result, std::span<const double> values, const Tolerances& tol) {
  const double m = values.empty() ? std::numeric_limits<double>::quiet_NaN() : detail::mean(values);
  const double s = detail::sampleSD(values, m);
  result.Pp = (tol.USL - tol.LSL) / (6 * s);
  const double ppu = (tol.USL - m) / (3 * s);
  const double ppl = (m - tol.LSL) / (3 * s);
  result.Ppk = capabilityMin(ppu, ppl);
  result.PpmExpected = s > 0 ? PpmFromIndices(ppu, ppl) : std::numeric_limits<double>::quiet_NaN();
  result.Normality = detail::andersonDarling(values, m, s);
}

double PpmFromIndices(double ppu, double ppl) {
  // The tail 1 − (1 + erf(t/√2))/2 is taken as erfc(t/√2)/2: the same value
  // without the cancellation that loses the digits of small tails.
  const auto tail = [](double index) {
    if (index > std::numeric_limits<double>::max()) return 0.0;
    return std::erfc(3 * index / std::sqrt(2.0)) / 2;
  };
  return (tail(ppu) + tail(ppl)) * 1e6;
}

double logPhi(double x) {
  constexpr double kFloor = 1e-300;
  double p = std::erfc(-x / std::sqrt(2.0)) / 2;
  if (p < kFloor) p = kFloor;
  return std::log(p);
}

}  // namespace compute
