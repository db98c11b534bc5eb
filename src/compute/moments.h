// Careful sums, means and standard deviations shared by the charts and the
// overall statistics (internal to the module).
//
// Means are the plain sum in input order divided by the count, except that
// equal values give exactly that value; standard deviations are two-pass with
// compensated (Neumaier) sums and the rounding correction, so equal values
// give exactly 0.
#pragma once

#include <cmath>
#include <span>

namespace compute::detail {

class CompensatedSum {
 public:
  void Add(double x) {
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

// Arithmetic mean of a non-empty list (the first value when all are equal).
double Mean(std::span<const double> v);

// Sample standard deviation (divisor n − 1) around the given mean; 0 for
// fewer than 2 values.
double SampleSD(std::span<const double> v, double mean);

}  // namespace compute::detail
