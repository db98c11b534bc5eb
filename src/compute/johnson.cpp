#include "compute/johnson.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "compute/errors.h"
#include "compute/fit_ml.h"
#include "compute/goodness.h"
#include "compute/normal_dist.h"

namespace compute {

namespace {

// The quantile gaps of one z.
struct Gaps {
  double M, N, P, Mid;  // mid = (x₁ + x₋₁)/2
};

util::Result<FittedModel> FromGaps(const Gaps& g, double z) {
  const double mp = g.M / g.P, np = g.N / g.P;
  const double d = g.M * g.N / (g.P * g.P);
  FittedModel f;
  f.Kind = Model::Johnson;
  if (std::fabs(d - 1) <= kJohnsonSLTolerance) {
    // SL: z = γ + δ ln(x − ξ); skewed to the left (m < n) it is fitted to
    // −x and reflected, which λ = −1 records.
    const bool left = g.M < g.N;
    const double r = left ? np : mp;
    if (!(r > 1)) return ErrJohnsonNoFamily;
    f.Family = JohnsonFamily::SL;
    f.Delta = 2 * z / std::log(r);
    f.Gamma = f.Delta * std::log((r - 1) / (g.P * std::sqrt(r)));
    const double shift = (g.P / 2) * (r + 1) / (r - 1);
    f.Xi = left ? g.Mid + shift : g.Mid - shift;
    f.Lambda = left ? -1 : 1;
  } else if (d > 1) {
    f.Family = JohnsonFamily::SU;
    const double s = (mp + np) / 2;
    f.Delta = 2 * z / std::acosh(s);
    f.Gamma = f.Delta * std::asinh((np - mp) / (2 * std::sqrt(d - 1)));
    f.Lambda = 2 * g.P * std::sqrt(d - 1) / ((mp + np - 2) * std::sqrt(mp + np + 2));
    f.Xi = g.Mid + g.P * (np - mp) / (2 * (mp + np - 2));
  } else {
    f.Family = JohnsonFamily::SB;
    const double pm = g.P / g.M, pn = g.P / g.N;
    const double prod = (1 + pm) * (1 + pn);
    const double den = pm * pn - 1;
    f.Delta = z / std::acosh(std::sqrt(prod) / 2);
    f.Gamma = f.Delta * std::asinh((pn - pm) * std::sqrt(prod - 4) / (2 * den));
    f.Lambda = g.P * std::sqrt((prod - 2) * (prod - 2) - 4) / den;
    f.Xi = g.Mid - f.Lambda / 2 + g.P * (pn - pm) / (2 * den);
  }
  if (!std::isfinite(f.Gamma) || !std::isfinite(f.Delta) || !std::isfinite(f.Xi) || !std::isfinite(f.Lambda) ||
      !(f.Delta > 0) || f.Lambda == 0) {
    return ErrJohnsonNoFamily;
  }
  return f;
}

// Every value strictly inside the family's support.
bool Covers(const FittedModel& f, std::span<const double> sorted) {
  const double lo = sorted.front(), hi = sorted.back();
  switch (f.Family) {
    case JohnsonFamily::SU:
      return true;
    case JohnsonFamily::SB:
      return lo > f.Xi && hi < f.Xi + f.Lambda;
    case JohnsonFamily::SL:
      return f.Lambda > 0 ? lo > f.Xi : hi < f.Xi;
  }
  return false;
}

}  // namespace

double SampleQuantile(std::span<const double> sorted, double q) {
  const size_t n = sorted.size();
  const double h = static_cast<double>(n) * q + 0.5;
  if (h <= 1) return sorted.front();
  if (h >= static_cast<double>(n)) return sorted.back();
  const double fl = std::floor(h);
  const size_t i = static_cast<size_t>(fl) - 1;  // 0-based x(⌊h⌋)
  return sorted[i] + (h - fl) * (sorted[i + 1] - sorted[i]);
}

util::Result<FittedModel> FitJohnsonAt(std::span<const double> sorted, double z) {
  const double x3 = SampleQuantile(sorted, NormalCdf(3 * z));
  const double x1 = SampleQuantile(sorted, NormalCdf(z));
  const double xm1 = SampleQuantile(sorted, NormalCdf(-z));
  const double xm3 = SampleQuantile(sorted, NormalCdf(-3 * z));
  const Gaps g{x3 - x1, xm1 - xm3, x1 - xm1, (x1 + xm1) / 2};
  if (!(g.M > 0) || !(g.N > 0) || !(g.P > 0)) return ErrJohnsonNoFamily;
  auto f = FromGaps(g, z);
  if (!f) return f;
  if (!Covers(*f, sorted)) return ErrJohnsonNoFamily;
  return f;
}

util::Result<FittedModel> FitJohnson(std::span<const double> values) {
  if (auto st = CheckFitSample(values, Support::Real, kMinJohnsonValues); !st) return st.error();
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());

  std::optional<FittedModel> best;
  double bestA2 = HUGE_VAL, bestZ = 0;
  const auto tryZ = [&](double z) {
    auto f = FitJohnsonAt(sorted, z);
    if (!f) return;
    const double a2 = AndersonDarlingA2(sorted, *f);
    if (a2 < bestA2) {
      bestA2 = a2;
      bestZ = z;
      best = *f;
    }
  };
  // Grid points by index, so that the steps do not accumulate rounding.
  const int coarse = static_cast<int>(std::lround((kJohnsonZMax - kJohnsonZMin) / kJohnsonCoarseStep));
  for (int i = 0; i <= coarse; ++i) tryZ(kJohnsonZMin + i * kJohnsonCoarseStep);
  if (!best) return ErrJohnsonNoFamily;
  const double centre = bestZ;
  for (int i = -4; i <= 4; ++i) {
    const double z = centre + i * kJohnsonFineStep;
    if (i != 0 && z >= kJohnsonZMin - 1e-12 && z <= kJohnsonZMax + 1e-12) tryZ(z);
  }
  return *best;
}

}  // namespace compute
