#include "compute/moments.h"

namespace compute::detail {

double Mean(std::span<const double> v) {
  // The plain sum in input order, the mean as it is defined. Summing around
  // the first value or with compensation rounds differently and leaves
  // crumbs where the plain sum gives 0 (−1.4e-17 for 0.1, −0.2, 0.1 around
  // the first value; −9.3e-18 for 0.3, 0.1, −0.4 compensated), and a centre
  // line a crumb away from a point that lies on it changes the run rules.
  // Equal values are their own mean (ten times 0.1 sums to 0.9999999999999999).
  const double x0 = v.front();
  bool equal = true;
  double sum = 0;
  for (double x : v) {
    sum += x;
    equal = equal && x == x0;
  }
  if (equal) return x0;
  return sum / static_cast<double>(v.size());
}

double SampleSD(std::span<const double> v, double mean) {
  if (v.size() < 2) return 0;
  CompensatedSum dev, sq;
  for (double x : v) {
    const double d = x - mean;
    dev.Add(d);
    sq.Add(d * d);
  }
  const double n = static_cast<double>(v.size());
  const double d = dev.value();
  const double var = (sq.value() - d * d / n) / (n - 1);
  if (std::isnan(var)) return var;
  return var > 0 ? std::sqrt(var) : 0.0;
}

}  // namespace compute::detail
