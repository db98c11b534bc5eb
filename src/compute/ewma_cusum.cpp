#include "compute/ewma_cusum.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "compute/errors.h"

namespace compute {

namespace {

util::Status CheckInput(std::span<const double> series, std::initializer_list<double> params) {
  if (series.size() < 2) return ErrTooFewValues;
  for (double p : params) {
    if (!std::isfinite(p)) return ErrNotFiniteIn;
  }
  for (double x : series) {
    if (!std::isfinite(x)) return ErrNotFiniteIn;
  }
  return {};
}

}  // namespace

util::Result<EWMAResult> ComputeEWMA(std::span<const double> series, double target, double sigma, double lambda,
                                     double l) {
  if (util::Status st = CheckInput(series, {target, sigma, lambda, l}); !st) return st.error();
  if (lambda <= 0 || lambda > 1 || l <= 0 || sigma < 0) return ErrEWMAParams;

  EWMAResult r;
  r.Lambda = lambda;
  r.L = l;
  r.Target = target;
  r.Sigma = sigma;
  const size_t m = series.size();
  r.Z.resize(m);
  r.UCL.resize(m);
  r.LCL.resize(m);
  const double keep = 1 - lambda;
  const double ratio = lambda / (2 - lambda);
  double z = target;
  for (size_t i = 0; i < m; ++i) {
    z = lambda * series[i] + keep * z;
    const double w = l * sigma * std::sqrt(ratio * (1 - std::pow(keep, 2.0 * static_cast<double>(i + 1))));
    r.Z[i] = z;
    r.UCL[i] = target + w;
    r.LCL[i] = target - w;
    if (z > r.UCL[i] || z < r.LCL[i]) r.Signals.push_back(static_cast<int>(i));
  }
  return r;
}

util::Result<CUSUMResult> ComputeCUSUM(std::span<const double> series, double target, double sigma, double k,
                                       double h) {
  if (util::Status st = CheckInput(series, {target, sigma, k, h}); !st) return st.error();
  if (k < 0 || h <= 0 || sigma < 0) return ErrCUSUMParams;

  CUSUMResult r;
  r.K = k;
  r.H = h;
  r.KAbs = k * sigma;
  r.HAbs = h * sigma;
  r.Target = target;
  r.Sigma = sigma;
  const size_t m = series.size();
  r.CPlus.resize(m);
  r.CMinus.resize(m);
  const double upRef = target + r.KAbs;
  const double downRef = target - r.KAbs;
  double plus = 0;
  double minus = 0;
  for (size_t i = 0; i < m; ++i) {
    plus = std::max(0.0, plus + series[i] - upRef);
    minus = std::max(0.0, minus + downRef - series[i]);
    r.CPlus[i] = plus;
    r.CMinus[i] = minus;
    if (plus > r.HAbs || minus > r.HAbs) r.Signals.push_back(static_cast<int>(i));
  }
  return r;
}

}  // namespace compute
