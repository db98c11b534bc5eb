#include "compute/moments.h"

namespace compute::detail {

double mean(std::span<const double> v) {
  const double x0 = v.front();
  CompensatedSum s;
  for (double x : v) s.add(x - x0);
  return x0 + s.value() / static_cast<double>(v.size());
}

double sampleSD(std::span<const double> v, double mean) {
  if (v.size() < 2) return 0;
  CompensatedSum dev, sq;
  for (double x : v) {
    const double d = x - mean;
    dev.add(d);
    sq.add(d * d);
  }
  const double n = static_cast<double>(v.size());
  const double d = dev.value();
  const double var = (sq.value() - d * d / n) / (n - 1);
  if (std::isnan(var)) return var;
  return var > 0 ? std::sqrt(var) : 0.0;
}

}  // namespace compute::detail
