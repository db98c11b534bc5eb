#include "compute/descriptive.h"

#include <limits>

#include "compute/moments.h"

namespace compute {

Descriptive Describe(std::span<const double> values) {
  Descriptive d;
  d.N = static_cast<int64_t>(values.size());
  d.Mean = values.empty() ? std::numeric_limits<double>::quiet_NaN() : detail::Mean(values);
  d.SD = detail::SampleSD(values, d.Mean);
  return d;
}

}  // namespace compute
