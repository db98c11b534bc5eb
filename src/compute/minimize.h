// Brent's minimiser of a function of one variable on an interval (R. P.
// Brent, "Algorithms for Minimization without Derivatives", 1973, ch. 5):
// golden-section steps safeguarded by parabolic interpolation.
#pragma once

#include <functional>

namespace compute {

struct Minimum {
  double X = 0;
  double F = 0;
};

// The minimum of f on [lo, hi] to within tol·|x| + absTol in x. f must be
// finite on the interval or +Inf where it is undefined (such points are
// never chosen over a finite one). At most 200 evaluations.
Minimum MinimizeBrent(const std::function<double(double)>& f, double lo, double hi, double absTol = 1e-12);

}  // namespace compute
