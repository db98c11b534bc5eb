#include "compute/minimize.h"

#include <cmath>

namespace compute {

Minimum MinimizeBrent(const std::function<double(double)>& f, double lo, double hi, double absTol) {
  constexpr double kGolden = 0.3819660112501051;  // (3 − √5)/2
  constexpr double kRelTol = 1.5e-8;              // about √ε: finer steps are noise
  constexpr int kMaxEvaluations = 200;
  double a = lo, b = hi;
  double x = a + kGolden * (b - a), w = x, v = x;
  double fx = f(x), fw = fx, fv = fx;
  double d = 0, e = 0;
  for (int iter = 0; iter < kMaxEvaluations; ++iter) {
    const double m = (a + b) / 2;
    const double tol = kRelTol * std::fabs(x) + absTol;
    const double tol2 = 2 * tol;
    if (std::fabs(x - m) <= tol2 - (b - a) / 2) break;
    bool golden = true;
    if (std::fabs(e) > tol && std::isfinite(fx) && std::isfinite(fw) && std::isfinite(fv)) {
      // Parabola through x, w, v.
      double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) p = -p;
      q = std::fabs(q);
      const double eOld = e;
      e = d;
      if (std::fabs(p) < std::fabs(q * eOld / 2) && p > q * (a - x) && p < q * (b - x)) {
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = x < m ? tol : -tol;
        golden = false;
      }
    }
    if (golden) {
      e = (x < m ? b : a) - x;
      d = kGolden * e;
    }
    const double u = std::fabs(d) >= tol ? x + d : x + (d > 0 ? tol : -tol);
    const double fu = f(u);
    if (fu <= fx) {
      if (u < x)
        b = x;
      else
        a = x;
      v = w, fv = fw;
      w = x, fw = fx;
      x = u, fx = fu;
    } else {
      if (u < x)
        a = u;
      else
        b = u;
      if (fu <= fw || w == x) {
        v = w, fv = fw;
        w = u, fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u, fv = fu;
      }
    }
  }
  return {x, fx};
}

}  // namespace compute
