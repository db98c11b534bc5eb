// The count, mean and sample standard deviation of individual values, as
// every chart and the overall statistics take them (moments.h: the plain
// mean in input order, the two-pass compensated standard deviation).
#pragma once

#include <cstdint>
#include <span>

namespace compute {

struct Descriptive {
  int64_t N = 0;
  double Mean = 0;  // NaN without values
  double SD = 0;    // divisor n − 1; 0 below 2 values
};

Descriptive Describe(std::span<const double> values);

}  // namespace compute
