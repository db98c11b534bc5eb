#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "compute/moments.h"
#include "compute/overall.h"

namespace compute {

NormalityCheck AndersonDarling(std::span<const double> values) {
  NormalityCheck check;
  check.N = static_cast<int>(values.size());
  check.Critical = kADCritical;
  check.Normal = true;
  if (values.size() < static_cast<size_t>(kADMinValues)) {
    check.Note = kADNoteTooFew;
    return check;
  }
  const double mean = detail::mean(values);
  const double sd = detail::sampleSD(values, mean);
  if (sd == 0) {
    check.Note = kADNoteNoSpread;
    return check;
  }
  check.Performed = true;

  // Standardising keeps the order (sd > 0), so the values are sorted first.
  std::vector<double> z(values.begin(), values.end());
  for (double& v : z) {
    v = (v - mean) / sd;
    if (std::isnan(v)) {  // only from non-finite input: no order to sort by
      check.A2Star = std::numeric_limits<double>::quiet_NaN();
      check.Normal = false;
      return check;
    }
  }
  std::sort(z.begin(), z.end());

  const size_t n = z.size();
  detail::CompensatedSum s;
  for (size_t i = 0; i < n; ++i) {
    s.add(static_cast<double>(2 * i + 1) * (logPhi(z[i]) + logPhi(-z[n - 1 - i])));
  }
  const double dn = static_cast<double>(n);
  const double a2 = -dn - s.value() / dn;
  check.A2Star = a2 * (1 + 0.75 / dn + 2.25 / (dn * dn));
  check.Normal = check.A2Star <= kADCritical;
  return check;
}

}  // namespace compute
