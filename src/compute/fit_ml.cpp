#include "compute/fit_ml.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "compute/errors.h"
#include "compute/minimize.h"
#include "compute/moments.h"

namespace compute {

namespace {

double MeanOf(std::span<const double> v, auto f) {
  detail::CompensatedSum s;
  for (double x : v) s.Add(f(x));
  return s.value() / static_cast<double>(v.size());
}

bool AllFinite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

}  // namespace

util::Status CheckFitSample(std::span<const double> values, Support support, size_t minimum) {
  if (values.size() < minimum) return minimum > kMinFitValues ? ErrJohnsonTooFew : ErrFitTooFew;
  for (double x : values) {
    if (!std::isfinite(x)) return ErrFitNotFinite;
  }
  for (double x : values) {
    if (support == Support::Positive && x <= 0) return ErrFitNonPositive;
    if (support == Support::NonNegative && x < 0) return ErrFitNegative;
  }
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  if (*lo == *hi) return ErrFitNoSpread;
  return {};
}

util::Result<FittedModel> FitNormal(std::span<const double> values) {
  if (auto st = CheckFitSample(values, Support::Real); !st) return st.error();
  FittedModel m;
  m.Kind = Model::Normal;
  m.Mu = detail::Mean(values);
  m.Sigma = detail::SampleSD(values, m.Mu);
  if (!AllFinite(m.Mu, m.Sigma) || m.Sigma <= 0) return ErrFitDiverged;
  return m;
}

util::Result<FittedModel> FitLognormal(std::span<const double> values) {
  if (auto st = CheckFitSample(values, Support::Positive); !st) return st.error();
  FittedModel m;
  m.Kind = Model::Lognormal;
  m.Mu = MeanOf(values, [](double x) { return std::log(x); });
  const double mu = m.Mu;
  m.Sigma = std::sqrt(MeanOf(values, [mu](double x) {
    const double d = std::log(x) - mu;
    return d * d;
  }));
  if (!AllFinite(m.Mu, m.Sigma) || m.Sigma <= 0) return ErrFitDiverged;
  return m;
}

util::Result<FittedModel> FitWeibull(std::span<const double> values) {
  if (auto st = CheckFitSample(values, Support::Positive); !st) return st.error();
  // Logarithms centred on their mean: the equation becomes
  // h(k) = Σ w l / Σ w − 1/k = 0 with w = exp(k·(l − lmax)), which never
  // overflows, and h increases in k.
  const size_t n = values.size();
  std::vector<double> l(n);
  for (size_t i = 0; i < n; ++i) l[i] = std::log(values[i]);
  const double lmean = MeanOf(l, [](double x) { return x; });
  double lmax = -HUGE_VAL;
  for (double& x : l) {
    x -= lmean;
    lmax = std::max(lmax, x);
  }
  const double sdLog = std::sqrt(MeanOf(l, [](double x) { return x * x; }));
  if (!(sdLog > 0)) return ErrFitNoSpread;

  struct Eval {
    double H, Slope, MeanW;
  };
  const auto eval = [&](double k) {
    double sw = 0, swl = 0, swll = 0;
    for (double x : l) {
      const double w = std::exp(k * (x - lmax));
      sw += w;
      swl += w * x;
      swll += w * x * x;
    }
    const double ml = swl / sw;
    return Eval{ml - 1 / k, swll / sw - ml * ml + 1 / (k * k), sw / static_cast<double>(n)};
  };

  // Start from the moments of the log (Gumbel: sd = π/(k√6)).
  double k = 1.2825498301618641 / sdLog;
  double lo = 0, hi = HUGE_VAL;
  Eval e = eval(k);
  for (int iter = 0; iter < 200; ++iter) {
    if (e.H < 0)
      lo = k;
    else
      hi = k;
    double next = k - e.H / e.Slope;
    if (!(next > lo && next < hi)) next = std::isfinite(hi) ? (lo + hi) / 2 : 2 * k;
    const bool done = std::fabs(next - k) <= 1e-14 * k;
    k = next;
    e = eval(k);
    if (done) break;
  }
  FittedModel m;
  m.Kind = Model::Weibull;
  m.Shape = k;
  m.Scale = std::exp(lmean + lmax + std::log(e.MeanW) / k);
  if (!AllFinite(m.Shape, m.Scale) || !(m.Shape > 0) || !(m.Scale > 0) || std::fabs(e.H) > 1e-8) {
    return ErrFitDiverged;
  }
  return m;
}

util::Result<FittedModel> FitFoldedNormal(std::span<const double> values) {
  if (auto st = CheckFitSample(values, Support::NonNegative); !st) return st.error();
  // Values scaled to mean(x²) = 1, so μ runs over [0, 1) and σ² = 1 − μ².
  const double rms = std::sqrt(MeanOf(values, [](double x) { return x * x; }));
  if (!(rms > 0) || !std::isfinite(rms)) return ErrFitDiverged;
  std::vector<double> x(values.begin(), values.end());
  for (double& v : x) v /= rms;
  const double dn = static_cast<double>(x.size());
  // Negative log-likelihood without constants:
  //   n ln σ + Σ [(x − μ)²/(2σ²) − ln(1 + exp(−2μx/σ²))].
  const auto nll = [&](double mu) {
    const double s2 = 1 - mu * mu;
    if (!(s2 > 0)) return HUGE_VAL;
    double sum = 0;
    for (double v : x) {
      const double d = v - mu;
      sum += d * d / (2 * s2) - std::log1p(std::exp(-2 * mu * v / s2));
    }
    return dn * 0.5 * std::log(s2) + sum;
  };
  const Minimum best = MinimizeBrent(nll, 0, 1 - 1e-9, 1e-13);
  FittedModel m;
  m.Kind = Model::FoldedNormal;
  m.Mu = best.X * rms;
  m.Sigma = std::sqrt(1 - best.X * best.X) * rms;
  if (!AllFinite(m.Mu, m.Sigma) || !(m.Sigma > 0)) return ErrFitDiverged;
  return m;
}

util::Result<FittedModel> FitRayleigh(std::span<const double> values) {
  if (auto st = CheckFitSample(values, Support::Positive); !st) return st.error();
  FittedModel m;
  m.Kind = Model::Rayleigh;
  m.Sigma = std::sqrt(MeanOf(values, [](double x) { return x * x; }) / 2);
  if (!std::isfinite(m.Sigma) || !(m.Sigma > 0)) return ErrFitDiverged;
  return m;
}

}  // namespace compute
