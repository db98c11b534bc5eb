#include "compute/coefficients.h"

#include <cmath>

namespace compute {

namespace {

// lnΓ without the global sign variable of lgamma (safe across threads); the
// arguments here are positive, so the sign is always +1.
double LogGamma(double x) {
  int sign = 0;
  return ::lgamma_r(x, &sign);
}

}  // namespace

double C4(int n) {
  if (n < 2) return std::numeric_limits<double>::quiet_NaN();
  const double dn = n;
  return std::sqrt(2.0 / (dn - 1)) * std::exp(LogGamma(dn / 2) - LogGamma((dn - 1) / 2));
}

}  // namespace compute
