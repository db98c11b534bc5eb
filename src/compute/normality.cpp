#include "compute/normality.h"

#include <cmath>
#include <limits>

#include "compute/moments.h"
#include "compute/overall.h"
#include "compute/sort.h"
#include "compute/texts.h"

namespace compute {

namespace detail {

NormalityCheck AndersonDarling(std::span<const double> values, double mean, double sd) {
  NormalityCheck check;
  check.N = static_cast<int>(values.size());
  check.Critical = kADCritical;
  check.Normal = true;
  if (values.size() < static_cast<size_t>(kADMinValues)) {
    check.Note = text::kADTooFew;
    return check;
  }
  if (sd == 0) {
    check.Note = text::kADNoSpread;
    return check;
  }
  check.Performed = true;

  if (!std::isfinite(mean) || !std::isfinite(sd)) {
    // Only from non-finite input (or overflow): there is no order to sort by.
    check.A2Star = std::numeric_limits<double>::quiet_NaN();
    check.Normal = false;
    return check;
  }

  // Standardising keeps the order (sd > 0), so the raw values are sorted:
  // values of one measured characteristic share their leading bits, which
  // the radix sort skips.
  const SortedValues x(values);

  // S = Σ_i (2i+1)·(ln Φ(z_i) + ln Φ(−z_(n−1−i))) (from 0) regrouped by value:
  // each z_j enters as ln Φ(z_j) with weight 2j+1 and as ln Φ(−z_j) with
  // weight 2(n−1−j)+1. Both logarithms come from one tail t = Φ(−|z_j|):
  // the far side is ln t (floored as in logPhi), the near side
  // ln(1 − t) = log1p(−t), exact where 1 − t would round.
  const size_t n = x.Size();
  CompensatedSum s;
  for (size_t j = 0; j < n; ++j) {
    const double z = (x[j] - mean) / sd;
    const double t = std::erfc(std::fabs(z) / std::sqrt(2.0)) / 2;
    const double far = std::log(t < 1e-300 ? 1e-300 : t);
    const double near = std::log1p(-t);
    const double lower = z < 0 ? far : near;  // ln Φ(z)
    const double upper = z < 0 ? near : far;  // ln Φ(−z)
    s.Add(static_cast<double>(2 * j + 1) * lower + static_cast<double>(2 * (n - 1 - j) + 1) * upper);
  }
  const double dn = static_cast<double>(n);
  const double a2 = -dn - s.value() / dn;
  check.A2Star = a2 * (1 + 0.75 / dn + 2.25 / (dn * dn));
  check.Normal = check.A2Star <= kADCritical;
  return check;
}

}  // namespace detail

NormalityCheck AndersonDarling(std::span<const double> values) {
  if (values.size() < static_cast<size_t>(kADMinValues)) return detail::AndersonDarling(values, 0, 0);
  const double mean = detail::Mean(values);
  return detail::AndersonDarling(values, mean, detail::SampleSD(values, mean));
}

}  // namespace compute
