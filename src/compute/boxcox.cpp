#include "compute/boxcox.h"

#include <cmath>
#include <vector>

#include "compute/errors.h"
#include "compute/fit_ml.h"
#include "compute/minimize.h"
#include "compute/moments.h"

namespace compute {

namespace {

// Mean and variance (divisor n) of (x^λ − 1)/λ for x = exp(l): expm1 keeps
// the digits near λ = 0, where the transform becomes ln x.
struct Moments {
  double Mean = 0;
  double Var = 0;
};

Moments TransformedMoments(const std::vector<double>& l, double lambda) {
  const auto y = [lambda](double v) { return lambda == 0 ? v : std::expm1(lambda * v) / lambda; };
  detail::CompensatedSum s;
  for (double v : l) s.Add(y(v));
  const double mean = s.value() / static_cast<double>(l.size());
  detail::CompensatedSum q;
  for (double v : l) {
    const double d = y(v) - mean;
    q.Add(d * d);
  }
  return {mean, q.value() / static_cast<double>(l.size())};
}

}  // namespace

util::Result<FittedModel> FitBoxCox(std::span<const double> values) {
  if (auto st = CheckFitSample(values, Support::Positive); !st) return st.error();
  // λ̂ does not depend on the scale of x, so it is found on x divided by its
  // geometric mean (logarithms centred on 0): no overflow for |λ| ≤ 5.
  std::vector<double> l(values.size());
  detail::CompensatedSum sl;
  for (size_t i = 0; i < values.size(); ++i) {
    l[i] = std::log(values[i]);
    sl.Add(l[i]);
  }
  const double lmean = sl.value() / static_cast<double>(l.size());
  for (double& v : l) v -= lmean;
  // With Σ ln(x/g) = 0 the Jacobian term vanishes: minimise ln σ̂²(λ).
  const auto f = [&](double lambda) {
    const double var = TransformedMoments(l, lambda).Var;
    return var > 0 && std::isfinite(var) ? std::log(var) : HUGE_VAL;
  };
  const Minimum best = MinimizeBrent(f, kBoxCoxLambdaMin, kBoxCoxLambdaMax, 1e-10);
  if (!std::isfinite(best.F)) return ErrFitDiverged;

  FittedModel m;
  m.Kind = Model::BoxCox;
  m.Lambda = std::fabs(best.X) < 1e-12 ? 0 : best.X;
  // The transformed values' moments on the original scale.
  for (size_t i = 0; i < values.size(); ++i) l[i] = std::log(values[i]);
  const Moments mo = TransformedMoments(l, m.Lambda);
  m.Mu = mo.Mean;
  m.Sigma = std::sqrt(mo.Var);
  if (!std::isfinite(m.Mu) || !std::isfinite(m.Sigma) || !(m.Sigma > 0)) return ErrFitDiverged;
  return m;
}

}  // namespace compute
