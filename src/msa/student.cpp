#include "msa/student.h"

#include <cmath>

namespace msa {
namespace {

constexpr double kTiny = 1e-300;
constexpr double kEps = 3e-15;
constexpr int kMaxIterations = 200;
constexpr int kBisectionSteps = 200;
constexpr double kQuantileHi = 1000;

// ln Γ(x) for x > 0 without touching the global signgam (std::lgamma writes
// it, which would make concurrent calls race).
double LnGamma(double x) {
#if defined(__GLIBC__)
  int sign = 0;
  return lgamma_r(x, &sign);
#else
  return std::lgamma(x);
#endif
}

double FloorTiny(double v) { return std::fabs(v) < kTiny ? kTiny : v; }

}  // namespace

double Betacf(double a, double b, double x) {
  const double qab = a + b;
  const double qap = a + 1;
  const double qam = a - 1;
  double c = 1;
  double d = 1 / FloorTiny(1 - qab * x / qap);
  double h = d;
  for (int m = 1; m <= kMaxIterations; ++m) {
    const double m2 = 2.0 * m;
    // Even step.
    double alpha = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1 / FloorTiny(1 + alpha * d);
    c = FloorTiny(1 + alpha / c);
    h *= d * c;
    // Odd step.
    alpha = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1 / FloorTiny(1 + alpha * d);
    c = FloorTiny(1 + alpha / c);
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1) < kEps) break;
  }
  return h;
}

double Betai(double a, double b, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  const double front = std::exp(LnGamma(a + b) - LnGamma(a) - LnGamma(b) + a * std::log(x) + b * std::log(1 - x));
  if (x < (a + 1) / (a + b + 2)) return front * Betacf(a, b, x) / a;
  return 1 - front * Betacf(b, a, 1 - x) / b;
}

double TCDF(double nu, double t) {
  const double i = Betai(nu / 2, 0.5, nu / (nu + t * t));
  return t > 0 ? 1 - i / 2 : i / 2;
}

double TQuantile(double nu, double p) {
  double lo = 0;
  double hi = kQuantileHi;
  for (int step = 0; step < kBisectionSteps; ++step) {
    const double mid = (lo + hi) / 2;
    if (TCDF(nu, mid) < p) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2;
}

}  // namespace msa
