#include "compute/run_length.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "compute/errors.h"

namespace compute {

namespace {

constexpr double kMaxShift = 10;
constexpr double kMaxARL = 1e9;

// P(a < Z ≤ b) for a standard normal Z, from the tail nearer to both ends so
// that masses far out keep their digits.
double NormalMass(double a, double b) {
  const auto upper = [](double x) { return 0.5 * std::erfc(x / std::numbers::sqrt2); };
  if (a >= 0) return upper(a) - upper(b);
  if (b <= 0) return upper(-b) - upper(-a);
  return 1 - upper(b) - upper(-a);
}

double NormalDensity(double z) { return std::exp(-0.5 * z * z) / std::sqrt(2 * std::numbers::pi); }

// Solves a·x = b in place (b becomes x) for the n × n row-major matrix a:
// Gaussian elimination with partial pivoting. The matrices here are
// I − Q of a transient chain, which is never singular.
void SolveInPlace(std::vector<double>& a, std::vector<double>& b, size_t n) {
  for (size_t c = 0; c < n; ++c) {
    size_t pivot = c;
    for (size_t r = c + 1; r < n; ++r) {
      if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
    }
    if (pivot != c) {
      std::swap_ranges(a.begin() + static_cast<long>(c * n), a.begin() + static_cast<long>(c * n + n),
                       a.begin() + static_cast<long>(pivot * n));
      std::swap(b[c], b[pivot]);
    }
    const double* top = &a[c * n];
    for (size_t r = c + 1; r < n; ++r) {
      double* row = &a[r * n];
      const double f = row[c] / top[c];
      if (f == 0) continue;
      for (size_t j = c; j < n; ++j) row[j] -= f * top[j];
      b[r] -= f * b[c];
    }
  }
  for (size_t r = n; r-- > 0;) {
    double s = b[r];
    for (size_t j = r + 1; j < n; ++j) s -= a[r * n + j] * b[j];
    b[r] = s / a[r * n + r];
  }
}

util::Result<double> Bounded(double arl) {
  if (!std::isfinite(arl) || arl > kMaxARL) return ErrARLTooLarge;
  return arl;
}

// --- CUSUM ---------------------------------------------------------------

// The upper one-sided CUSUM from 0: Brook and Evans' chain with m states,
// state 0 holding [0, w/2] and state i ((i − ½)w, (i + ½)w], w = 2h/(2m − 1);
// a sum beyond h (the last state's upper edge) signals.
double UpperCusumChain(double k, double h, double shift, size_t m) {
  const double w = 2 * h / (2 * static_cast<double>(m) - 1);
  std::vector<double> a(m * m);
  for (size_t i = 0; i < m; ++i) {
    const double from = static_cast<double>(i) * w;
    // The next sum is from + x − k with x ~ N(shift, 1).
    const auto below = [&](double edge) { return edge - from + k - shift; };
    for (size_t j = 0; j < m; ++j) {
      const double hi = below((static_cast<double>(j) + 0.5) * w);
      const double lo = j == 0 ? -INFINITY : below((static_cast<double>(j) - 0.5) * w);
      const double p = NormalMass(lo, hi);
      a[i * m + j] = (i == j ? 1.0 : 0.0) - p;
    }
  }
  std::vector<double> arl(m, 1.0);
  SolveInPlace(a, arl, m);
  return arl[0];
}

// Two chains and Richardson's step for an error in 1/m².
double UpperCusumARL(double k, double h, double shift) {
  const size_t m = std::max<size_t>(40, static_cast<size_t>(std::ceil(10 * h)));
  const double coarse = UpperCusumChain(k, h, shift, m);
  const double fine = UpperCusumChain(k, h, shift, 2 * m);
  return (4 * fine - coarse) / 3;
}

// --- EWMA ----------------------------------------------------------------

// Gauss–Legendre nodes and weights on [−1, 1] (Newton's iteration on the
// Legendre polynomial from Tricomi's first guesses).
void GaussLegendre(size_t n, std::vector<double>& x, std::vector<double>& wt) {
  x.assign(n, 0);
  wt.assign(n, 0);
  const double nd = static_cast<double>(n);
  for (size_t i = 0; i < (n + 1) / 2; ++i) {
    double z = std::cos(std::numbers::pi * (static_cast<double>(i) + 0.75) / (nd + 0.5));
    double dp = 1;
    for (int iter = 0; iter < 100; ++iter) {
      double p1 = 1;
      double p2 = 0;
      for (size_t j = 1; j <= n; ++j) {
        const double p3 = p2;
        p2 = p1;
        const double jd = static_cast<double>(j);
        p1 = ((2 * jd - 1) * z * p2 - (jd - 1) * p3) / jd;
      }
      dp = nd * (z * p1 - p2) / (z * z - 1);
      const double step = p1 / dp;
      z -= step;
      if (std::fabs(step) < 1e-15) break;
    }
    x[i] = -z;
    x[n - 1 - i] = z;
    wt[i] = wt[n - 1 - i] = 2 / ((1 - z * z) * dp * dp);
  }
}

class EwmaModel {
 public:
  EwmaModel(double lambda, double limitWidth, double shift)
      : lambda_(lambda),
        limitWidth_(limitWidth),
        shift_(shift),
        keep_(1 - lambda),
        asymptote_(limitWidth * std::sqrt(lambda / (2 - lambda))) {
    // The kernel's width is λ and the limits span 2·asymptote: three nodes
    // per kernel width carry every figure far beyond four digits (doubling
    // them changes none by more than 2·10⁻¹¹).
    const double spans = 2 * asymptote_ / lambda_;
    const size_t n = std::clamp<size_t>(static_cast<size_t>(std::ceil(3 * spans)) + 24, 32, 256);
    GaussLegendre(n, unitNodes_, unitWeights_);
  }

  // The density of the next z at y given the current z = u.
  double Kernel(double y, double u) const { return NormalDensity((y - keep_ * u) / lambda_ - shift_) / lambda_; }

  // The half-width of the limits at point t (from 1).
  double HalfWidth(double t) const {
    return limitWidth_ * std::sqrt(lambda_ / (2 - lambda_) * (1 - std::pow(keep_, 2 * t)));
  }

  // L(y_i) at the nodes of the asymptotic limits: the remaining run length
  // from z = y_i, the solution of L(u) = 1 + ∫ K(y, u) L(y) dy (Nyström).
  std::vector<double> AsymptoticRemaining() const {
    const size_t n = unitNodes_.size();
    std::vector<double> a(n * n);
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j) {
        const double p = asymptote_ * unitWeights_[j] * Kernel(asymptote_ * unitNodes_[j], asymptote_ * unitNodes_[i]);
        a[i * n + j] = (i == j ? 1.0 : 0.0) - p;
      }
    }
    std::vector<double> remaining(n, 1.0);
    SolveInPlace(a, remaining, n);
    return remaining;
  }

  double Asymptotic() const {
    const std::vector<double> remaining = AsymptoticRemaining();
    double arl = 1;
    for (size_t j = 0; j < remaining.size(); ++j) {
      arl += asymptote_ * unitWeights_[j] * Kernel(asymptote_ * unitNodes_[j], 0) * remaining[j];
    }
    return arl;
  }

  // ARL = Σ P(no signal in the first t points), t ≥ 0. g holds the
  // sub-density of z_t at the nodes of point t's limits.
  double TimeVarying() const {
    const size_t n = unitNodes_.size();
    double width = HalfWidth(1);
    std::vector<double> g(n);
    for (size_t i = 0; i < n; ++i) g[i] = Kernel(width * unitNodes_[i], 0);
    std::vector<double> next(n);
    double arl = 1;
    for (double t = 1;; ++t) {
      if (asymptote_ - width < 1e-7 * asymptote_) {
        const std::vector<double> remaining = AsymptoticRemaining();
        for (size_t i = 0; i < n; ++i) arl += width * unitWeights_[i] * g[i] * remaining[i];
        return arl;
      }
      for (size_t i = 0; i < n; ++i) arl += width * unitWeights_[i] * g[i];
      const double nextWidth = HalfWidth(t + 1);
      for (size_t i = 0; i < n; ++i) {
        double s = 0;
        for (size_t j = 0; j < n; ++j)
          s += width * unitWeights_[j] * g[j] * Kernel(nextWidth * unitNodes_[i], width * unitNodes_[j]);
        next[i] = s;
      }
      g.swap(next);
      width = nextWidth;
    }
  }

 private:
  double lambda_;
  double limitWidth_;  // L, in sigmas of the EWMA statistic
  double shift_;
  double keep_;       // 1 − λ
  double asymptote_;  // the limits' asymptote L·√(λ/(2−λ)), in sigmas of the points
  std::vector<double> unitNodes_;
  std::vector<double> unitWeights_;
};

util::Status CheckEwma(double lambda, double limitWidth, double shift) {
  if (!std::isfinite(lambda) || !std::isfinite(limitWidth) || !std::isfinite(shift)) return ErrNotFiniteIn;
  if (std::fabs(shift) > kMaxShift) return ErrARLShift;
  if (lambda < 0.05 || lambda > 1 || limitWidth <= 0 || limitWidth > 5) return ErrEWMAARLParams;
  return {};
}

}  // namespace

util::Result<double> CusumARL(double k, double h, double shift) {
  if (!std::isfinite(k) || !std::isfinite(h) || !std::isfinite(shift)) return ErrNotFiniteIn;
  if (std::fabs(shift) > kMaxShift) return ErrARLShift;
  if (k < 0 || k > 3 || h <= 0 || h > 10) return ErrCUSUMARLParams;
  // The lower sum under a shift is the upper sum under the opposite shift.
  const double up = UpperCusumARL(k, h, shift);
  const double down = shift == 0 ? up : UpperCusumARL(k, h, -shift);
  return Bounded(1 / (1 / up + 1 / down));
}

util::Result<double> EwmaARL(double lambda, double limitWidth, double shift) {
  if (util::Status st = CheckEwma(lambda, limitWidth, shift); !st) return st.error();
  return Bounded(EwmaModel(lambda, limitWidth, shift).TimeVarying());
}

util::Result<double> EwmaAsymptoticARL(double lambda, double limitWidth, double shift) {
  if (util::Status st = CheckEwma(lambda, limitWidth, shift); !st) return st.error();
  return Bounded(EwmaModel(lambda, limitWidth, shift).Asymptotic());
}

}  // namespace compute
