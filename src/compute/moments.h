// Careful sums, means and standard deviations shared by the charts and the
// overall statistics (internal to the module).
//
// Sums are compensated (Neumaier), means are taken around the first value so
// that equal values give exactly that value, and standard deviations are
// two-pass with the rounding correction, so equal values give exactly 0.
#pragma once

#include <cmath>
#include <span>

namespace compute::detail {

class CompensatedSum {
 public:
  void add(double x) {
    const double t = sum_ + x;
    if (std::fabs(sum_) >= std::fabs(x)) {
      comp_ += (sum_ - t) + x;
    } else {
      comp_ += (x - t) + sum_;
    }
    sum_ = t;
  }
  double value() const { return std::isfinite(sum_) ? sum_ + comp_ : sum_; }

 private:
  double sum_ = 0;
  double comp_ = 0;
};

// Arithmetic mean of a non-empty list.
double mean(std::span<const double> v);

// Sample standard deviation (divisor n − 1) around the given mean; 0 for
// fewer than 2 values.
double sampleSD(std::span<const double> v, double mean);

}  // namespace compute::detail
