#include "compute/goodness.h"

#include <algorithm>
#include <cmath>

#include "compute/moments.h"

namespace compute {

namespace {

constexpr double kTailFloor = 1e-300;

double NormalFamilyP(double a) {
  if (a >= 153) return 0;
  if (a >= 0.6) return std::exp(1.2937 - 5.709 * a + 0.0186 * a * a);
  if (a >= 0.34) return std::exp(0.9177 - 4.279 * a - 1.38 * a * a);
  if (a >= 0.2) return 1 - std::exp(-8.318 + 42.796 * a - 59.938 * a * a);
  return 1 - std::exp(-13.436 + 101.14 * a - 223.73 * a * a);
}

double WeibullP(double a) {
  if (a <= 0) return 1;
  return 1 / (1 + std::exp(-0.10 + 1.24 * std::log(a) + 4.48 * a));
}

double ExponentialP(double a) {
  if (a < 0.26) return 1 - std::exp(-12.2204 + 67.459 * a - 110.3 * a * a);
  if (a < 0.51) return 1 - std::exp(-6.1327 + 20.218 * a - 18.663 * a * a);
  if (a < 0.95) return std::exp(0.9209 - 3.353 * a + 0.300 * a * a);
  if (a <= 10) return std::exp(0.731 - 3.009 * a + 0.15 * a * a);
  return std::exp(0.731 - 30.09 + 15 - 3.009 * (a - 10));
}

}  // namespace

double AndersonDarlingA2(std::span<const double> sorted, const FittedModel& m) {
  // Regrouped by value as in the normality test: x(j) (from 0) enters as
  // ln F with weight 2j + 1 and as ln(1 − F) with weight 2(n − 1 − j) + 1.
  const size_t n = sorted.size();
  detail::CompensatedSum s;
  for (size_t j = 0; j < n; ++j) {
    const Tails t = ModelTails(m, sorted[j]);
    const double lower = std::log(std::max(t.Lower, kTailFloor));
    const double upper = std::log(std::max(t.Upper, kTailFloor));
    s.Add(static_cast<double>(2 * j + 1) * lower + static_cast<double>(2 * (n - 1 - j) + 1) * upper);
  }
  const double dn = static_cast<double>(n);
  return -dn - s.value() / dn;
}

double AndersonDarlingP(Model model, double a2, size_t n) {
  if (std::isnan(a2)) return a2;
  const double dn = static_cast<double>(n);
  double p = 0;
  switch (model) {
    case Model::Weibull:
      p = WeibullP(a2 * (1 + 0.2 / std::sqrt(dn)));
      break;
    case Model::Rayleigh:
      p = ExponentialP(a2 * (1 + 0.6 / dn));
      break;
    default:
      p = NormalFamilyP(a2 * (1 + 0.75 / dn + 2.25 / (dn * dn)));
      break;
  }
  return std::clamp(p, 0.0, 1.0);
}

}  // namespace compute
