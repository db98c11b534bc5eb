// Known answers of the distribution models: exact quantiles and percentile
// indices, the maximum-likelihood fits, Box–Cox λ, the Johnson quantile
// method, the Anderson–Darling p-values and the fits' refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "compute/boxcox.h"
#include "compute/errors.h"
#include "compute/fit_ml.h"
#include "compute/goodness.h"
#include "compute/johnson.h"
#include "compute/normal_dist.h"
#include "compute/percentile.h"

namespace compute {
namespace {

constexpr double kNoLimit = 0;

FittedModel MakeModel(Model kind, double a, double b = 0) {
  FittedModel m;
  m.Kind = kind;
  if (kind == Model::Weibull) {
    m.Shape = a;
    m.Scale = b;
  } else {
    m.Mu = a;
    m.Sigma = b;
  }
  return m;
}

Tolerances UpperOnly(double usl) { return {0, usl, kNoLimit, true, false}; }

TEST(NormalQuantile, FullPrecisionAgainstReference) {
  struct {
    double P, Want;
  } cases[] = {
      {0.5, 0},
      {0.975, 1.959963984540054},
      {0.00135, -2.9999769927033935},
      {0.99865, 2.9999769927034015},
      {1e-10, -6.361340902404056},
  };
  for (const auto& c : cases) EXPECT_NEAR(NormalQuantile(c.P), c.Want, 1e-14 * std::max(1.0, std::fabs(c.Want)));
  EXPECT_EQ(NormalQuantile(0), -HUGE_VAL);
  EXPECT_EQ(NormalQuantile(1), HUGE_VAL);
}

TEST(PercentileCapability, IndicesFromExactModelQuantiles) {
  struct {
    const char* Name;
    FittedModel M;
    Tolerances Tol;
    double X0135, X50, X99865, Ppu, Ppl, Digits;
  } cases[] = {
      {"lognormal", MakeModel(Model::Lognormal, 0, 0.5), UpperOnly(6), 0.223133, 1, 4.48164, 1.43611, NAN, 1e-5},
      {"weibull", MakeModel(Model::Weibull, 2, 1), UpperOnly(3), 0.0367548, 0.832555, 2.57054, 1.24711, NAN, 1e-5},
      {"half-normal", MakeModel(Model::FoldedNormal, 0, 1), UpperOnly(4), NAN, NAN, NAN, 1.3141, NAN, 1e-4},
      {"rayleigh", MakeModel(Model::Rayleigh, 0, 0.01), UpperOnly(0.05), NAN, NAN, NAN, 1.55524, NAN, 1e-5},
      {"normal", MakeModel(Model::Normal, 10, 0.1), {10, 10.4, 9.7}, NAN, 10, NAN, 1.3333, 1.0000, 1e-4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const PercentileIndices r = PercentileCapability(c.M, c.Tol);
    // Each figure to the digits given: within half a unit of the last.
    const auto near = [&](double got, double want) {
      if (!std::isnan(want)) EXPECT_NEAR(got, want, 0.5 * c.Digits * std::max(1.0, std::fabs(want)));
    };
    near(r.X0135, c.X0135);
    near(r.X50, c.X50);
    near(r.X99865, c.X99865);
    near(r.Ppu, c.Ppu);
    near(r.Ppl, c.Ppl);
    if (std::isnan(c.Ppl)) {
      EXPECT_TRUE(std::isnan(r.Ppl));
      EXPECT_TRUE(std::isnan(r.Pp));
      EXPECT_EQ(r.Ppk, r.Ppu);
    } else {
      EXPECT_EQ(r.Ppk, std::min(r.Ppu, r.Ppl));
    }
  }
}

TEST(PercentileCapability, PpmIsTheModelsTailBeyondEachSetLimit) {
  const FittedModel ln = MakeModel(Model::Lognormal, 0, 0.5);
  // Only the upper tail: P(X > 6) = Φ(−ln 6/0.5).
  EXPECT_NEAR(PercentileCapability(ln, UpperOnly(6)).Ppm, std::erfc(std::log(6.0) / 0.5 / std::sqrt(2.0)) / 2 * 1e6,
              1e-9);
  // Both: the normal model's two tails beyond ±3σ.
  const PercentileIndices two = PercentileCapability(MakeModel(Model::Normal, 0, 1), {0, 3, -3});
  EXPECT_NEAR(two.Ppm, 2 * std::erfc(3 / std::sqrt(2.0)) / 2 * 1e6, 1e-9);
  EXPECT_NEAR(two.Pp, 6 / (2 * 2.9999769927034015), 1e-12);
  // No limit at all: nothing is defined.
  const PercentileIndices none = PercentileCapability(ln, {0, 0, 0, false, false});
  EXPECT_TRUE(std::isnan(none.Ppk));
  EXPECT_TRUE(std::isnan(none.Ppm));
}

TEST(BoxCox, SymmetricLogNormalSampleGivesLambdaZero) {
  std::vector<double> v;
  for (int i = 1; i <= 20; ++i) v.push_back(std::exp(NormalQuantile((i - 0.5) / 20)));
  auto f = FitBoxCox(v);
  ASSERT_TRUE(f) << f.error().message();
  EXPECT_LT(std::fabs(f->Lambda), 1e-6);
  EXPECT_NEAR(f->Mu, 0, 1e-8);
}

TEST(BoxCox, SquaredNormalValuesGiveLambdaNearHalf) {
  std::mt19937_64 rng(3);
  std::normal_distribution<double> dist(20, 1);
  std::vector<double> v(2000);
  for (double& x : v) x = std::pow(dist(rng), 2);
  auto f = FitBoxCox(v);
  ASSERT_TRUE(f);
  EXPECT_NEAR(f->Lambda, 0.5, 0.3);
}

// A sorted sample whose Hazen quantiles at Φ(±z), Φ(±3z) are exactly the
// model's: the two order statistics around each of those positions hold the
// model's quantile, the others the model's quantiles at (i − 0.5)/n.
std::vector<double> ExactQuantileSample(const FittedModel& m, double z, int n) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = ModelQuantile(m, (i + 0.5) / n);
  for (double k : {-3.0, -1.0, 1.0, 3.0}) {
    const double q = NormalCdf(k * z);
    const double h = n * q + 0.5;
    const size_t at = static_cast<size_t>(std::floor(h)) - 1;
    v[at] = v[at + 1] = ModelQuantile(m, q);
  }
  return v;
}

TEST(Johnson, QuantileMethodGivesBackFamilyAndParameters) {
  const auto johnson = [](JohnsonFamily f, double gamma, double delta, double xi, double lambda) {
    FittedModel m;
    m.Kind = Model::Johnson;
    m.Family = f;
    m.Gamma = gamma;
    m.Delta = delta;
    m.Xi = xi;
    m.Lambda = lambda;
    return m;
  };
  const FittedModel cases[] = {
      johnson(JohnsonFamily::SU, -1, 2, 10, 3), johnson(JohnsonFamily::SB, 0.5, 0.8, 2, 4),
      johnson(JohnsonFamily::SL, -2, 1.25, 5, 1), johnson(JohnsonFamily::SL, -2, 1.25, 5, -1),  // skewed to the left
  };
  for (const FittedModel& want : cases) {
    SCOPED_TRACE(std::string(JohnsonFamilyCode(want.Family)) + (want.Lambda < 0 ? " reflected" : ""));
    const std::vector<double> v = ExactQuantileSample(want, 0.5, 400);
    ASSERT_TRUE(std::is_sorted(v.begin(), v.end()));
    auto got = FitJohnsonAt(v, 0.5);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->Family, want.Family);
    EXPECT_NEAR(got->Gamma, want.Gamma, 1e-8);
    EXPECT_NEAR(got->Delta, want.Delta, 1e-8);
    EXPECT_NEAR(got->Xi, want.Xi, 1e-8);
    EXPECT_NEAR(got->Lambda, want.Lambda, 1e-8);
    // The search keeps a fit that covers every value.
    auto searched = FitJohnson(v);
    ASSERT_TRUE(searched) << searched.error().message();
    EXPECT_LT(AndersonDarlingA2(v, *searched), 1);
  }
}

TEST(Johnson, SampleQuantileUsesHazenPositions) {
  const std::vector<double> v = {1, 2, 3, 4};  // positions (i − 0.5)/4
  EXPECT_EQ(SampleQuantile(v, 0.125), 1);
  EXPECT_EQ(SampleQuantile(v, 0.25), 1.5);
  EXPECT_EQ(SampleQuantile(v, 0.01), 1);  // held at the extremes
  EXPECT_EQ(SampleQuantile(v, 0.99), 4);
}

TEST(Fits, MaximumLikelihoodEquationsHold) {
  std::mt19937_64 rng(11);
  std::weibull_distribution<double> wd(1.7, 3);
  std::vector<double> v(500);
  for (double& x : v) x = wd(rng);

  auto w = FitWeibull(v);
  ASSERT_TRUE(w);
  // Score equations: Σ x^k ln x / Σ x^k − 1/k = mean ln x; c^k = mean x^k.
  double sxk = 0, sxkl = 0, sl = 0;
  for (double x : v) {
    sxk += std::pow(x, w->Shape);
    sxkl += std::pow(x, w->Shape) * std::log(x);
    sl += std::log(x);
  }
  const double n = static_cast<double>(v.size());
  EXPECT_NEAR(sxkl / sxk - 1 / w->Shape, sl / n, 1e-10);
  EXPECT_NEAR(std::pow(w->Scale, w->Shape), sxk / n, 1e-9 * sxk / n);

  auto r = FitRayleigh(v);
  ASSERT_TRUE(r);
  double s2 = 0;
  for (double x : v) s2 += x * x;
  EXPECT_NEAR(r->Sigma, std::sqrt(s2 / (2 * n)), 1e-12);

  auto ln = FitLognormal(v);
  ASSERT_TRUE(ln);
  EXPECT_NEAR(ln->Mu, sl / n, 1e-12);

  // Folded normal: σ² = mean(x²) − μ² at the optimum, and no nearby point is
  // more likely.
  auto fn = FitFoldedNormal(v);
  ASSERT_TRUE(fn);
  EXPECT_NEAR(fn->Sigma * fn->Sigma + fn->Mu * fn->Mu, s2 / n, 1e-9 * s2 / n);
  const auto loglik = [&](double mu, double sigma) {
    double sum = 0;
    for (double x : v) sum += std::log(NormalPdf((x - mu) / sigma) + NormalPdf((x + mu) / sigma)) - std::log(sigma);
    return sum;
  };
  const double best = loglik(fn->Mu, fn->Sigma);
  for (double dm : {-1e-3, 1e-3}) {
    for (double ds : {-1e-3, 0.0, 1e-3}) EXPECT_LE(loglik(fn->Mu + dm, fn->Sigma + ds), best + 1e-9);
  }
}

TEST(Fits, BadSamplesAreRefusedWithTheirReason) {
  const std::vector<double> positive = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<double> withZero = {0, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<double> withNegative = {-1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<double> equal(20, 5.0);
  const std::vector<double> seven = {1, 2, 3, 4, 5, 6, 7};
  std::vector<double> nineteen;
  for (int i = 1; i <= 19; ++i) nineteen.push_back(i);
  using FitFn = util::Result<FittedModel> (*)(std::span<const double>);
  struct {
    const char* Name;
    FitFn Fit;
    const std::vector<double>& Values;
    const util::ErrorClass& Want;
  } cases[] = {
      {"lognormal zero", FitLognormal, withZero, ErrFitNonPositive},
      {"weibull zero", FitWeibull, withZero, ErrFitNonPositive},
      {"rayleigh negative", FitRayleigh, withNegative, ErrFitNonPositive},
      {"box-cox zero", FitBoxCox, withZero, ErrFitNonPositive},
      {"folded negative", FitFoldedNormal, withNegative, ErrFitNegative},
      {"normal equal", FitNormal, equal, ErrFitNoSpread},
      {"johnson equal", FitJohnson, equal, ErrFitNoSpread},
      {"weibull equal", FitWeibull, equal, ErrFitNoSpread},
      {"normal seven", FitNormal, seven, ErrFitTooFew},
      {"box-cox seven", FitBoxCox, seven, ErrFitTooFew},
      {"johnson nineteen", FitJohnson, nineteen, ErrJohnsonTooFew},
  };
  for (const auto& c : cases) {
    auto r = c.Fit(c.Values);
    ASSERT_FALSE(r) << c.Name;
    EXPECT_TRUE(r.error().Is(c.Want)) << c.Name << ": " << r.error().message();
  }
  EXPECT_TRUE(FitFoldedNormal(withZero));  // zero lies in the folded normal's support
  EXPECT_TRUE(FitWeibull(positive));
}

TEST(AndersonDarlingP, TablesCriticalValuesGiveTheirLevels) {
  // D'Agostino & Stephens: the 5 % and 1 % points of the modified statistics.
  struct {
    Model Kind;
    double Modified, Want;
  } cases[] = {
      {Model::Normal, 0.752, 0.05},    {Model::Normal, 1.035, 0.01},   {Model::Weibull, 0.757, 0.05},
      {Model::Weibull, 1.038, 0.01},   {Model::Rayleigh, 1.321, 0.05}, {Model::Rayleigh, 1.959, 0.01},
      {Model::Lognormal, 0.631, 0.10},
  };
  const size_t n = 1000000;  // the modifications vanish
  for (const auto& c : cases) {
    EXPECT_NEAR(AndersonDarlingP(c.Kind, c.Modified, n), c.Want, 0.1 * c.Want) << ModelCode(c.Kind);
  }
  for (Model m : {Model::Normal, Model::Weibull, Model::Rayleigh}) {
    double last = 1.1;
    for (double a = 0.01; a < 300; a *= 1.3) {
      const double p = AndersonDarlingP(m, a, 50);
      EXPECT_GE(p, 0);
      EXPECT_LE(p, last) << ModelCode(m) << " " << a;  // falls as A² grows
      last = p;
    }
  }
}

}  // namespace
}  // namespace compute
