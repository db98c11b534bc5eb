#include "compute/overall.h"

#include <cmath>
#include <limits>

#include "compute/capability.h"
#include "compute/moments.h"
#include "compute/normality.h"

namespace compute {

void FillOverall(Result& result, std::span<const double> values, const Tolerances& tol) {
  const double m = values.empty() ? std::numeric_limits<double>::quiet_NaN() : detail::Mean(values);
  const double s = detail::SampleSD(values, m);
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  result.Pp = tol.HasUSL && tol.HasLSL ? (tol.USL - tol.LSL) / (6 * s) : kNaN;
  const double ppu = (tol.USL - m) / (3 * s);
  const double ppl = (m - tol.LSL) / (3 * s);
  result.Ppk = SidedMin(tol, ppu, ppl);
  // A side without a limit has no tail.
  result.PpmExpected = s > 0 ? PpmFromIndices(tol.HasUSL ? ppu : kInf, tol.HasLSL ? ppl : kInf) : kNaN;
  result.Normality = detail::AndersonDarling(values, m, s);
}

double PpmFromIndices(double ppu, double ppl) {
  // The tail is taken as 1 − (1 + erf(3I/√2))/2, the stated formula, so the
  // figure agrees with every other evaluation of it to the last digit: far
  // tails (I ≳ 2) lose their relative digits and reach exactly 0 near I = 2.8,
  // far below anything a ppm figure shows.
  const auto tail = [](double index) {
    if (index > std::numeric_limits<double>::max()) return 0.0;
    return 1 - (1 + std::erf(3 * index / std::sqrt(2.0))) / 2;
  };
  return (tail(ppu) + tail(ppl)) * 1e6;
}

double LogPhi(double x) {
  constexpr double kFloor = 1e-300;
  double p = std::erfc(-x / std::sqrt(2.0)) / 2;
  if (p < kFloor) p = kFloor;
  return std::log(p);
}

}  // namespace compute
