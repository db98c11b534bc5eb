#include "compute/charts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "compute/coefficients.h"
#include "compute/errors.h"
#include "datasets.h"
#include "near.h"

namespace compute {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ComputeXMR, TextbookLoanCostsMatchPrintedAndReferenceFigures) {
  util::Result<Result> r = ComputeXMR(testdata::kLoanCosts, {300, 320, 280});
  ASSERT_TRUE(r.ok());
  // Printed limits (to their digits).
  EXPECT_NEAR(r->XBar, 300.5, 0.005);
  EXPECT_NEAR(r->RBar, 7.79, 0.005);
  EXPECT_NEAR(r->UCLX, 321.22, 0.005);
  EXPECT_NEAR(r->LCLX, 279.78, 0.005);
  EXPECT_NEAR(r->UCLR, 25.45, 0.005);
  // Reference figures.
  EXPECT_REL(r->RBar, 7.7894736842105263, kRel);
  EXPECT_REL(r->SigmaHat, 6.9055617767823815, kRel);
  EXPECT_REL(r->UCLR, 25.448210526315789, kRel);
  EXPECT_REL(r->Cp, 0.96540540540540541, kRel);
  EXPECT_REL(r->Cpk, 0.94127027027027027, kRel);
  EXPECT_REL(r->Pp, 1.0117158808524375, kRel);
  EXPECT_REL(r->Ppk, 0.98642298383112659, kRel);
  EXPECT_REL(r->PpmExpected, 2474.040776899779, kRel);
  EXPECT_TRUE(r->Normality.Performed);
  EXPECT_EQ(r->Normality.N, 20);
  EXPECT_REL(r->Normality.A2Star, 0.27678083009309355, kRel);
  EXPECT_TRUE(r->Normality.Normal);

  EXPECT_EQ(r->ChartType, "XMR");
  EXPECT_EQ(r->N, 1);
  EXPECT_EQ(r->RLabel, "MR");
  EXPECT_EQ(r->XValues, testdata::kLoanCosts);
  ASSERT_EQ(r->RValues.size(), 19u);
  EXPECT_EQ(r->RValues[0], 22);  // |288 − 310|: position k is between values k and k+1
  EXPECT_FALSE(r->LCLR.has_value());
  EXPECT_EQ(r->Status, "critical");
  EXPECT_TRUE(r->OutOfLimitsX.empty());
  EXPECT_TRUE(r->OutOfLimitsR.empty());
  EXPECT_EQ(r->Histogram.BinCount, 0);
  EXPECT_TRUE(r->RuleHitsX.empty());
}

TEST(ComputeXR, TextbookPistonRingsMatchPrintedAndReferenceFigures) {
  util::Result<Result> r = ComputeXR(testdata::kPistonRings, {74, 74.05, 73.95});
  ASSERT_TRUE(r.ok());
  EXPECT_NEAR(r->XBar, 74.001, 0.0005);
  EXPECT_NEAR(r->RBar, 0.023, 0.0005);
  EXPECT_NEAR(r->UCLX, 74.014, 0.0005);
  EXPECT_NEAR(r->LCLX, 73.988, 0.0005);

  EXPECT_REL(r->XBar, 74.001176, kRel);
  EXPECT_REL(r->RBar, 0.022760000000000105, kRel);
  EXPECT_REL(r->SigmaHat, 0.0097850386930352986, kRel);
  EXPECT_REL(r->UCLX, 74.01430852, kRel);
  EXPECT_REL(r->LCLX, 73.98804348, kRel);
  EXPECT_REL(r->UCLR, 0.048114640000000221, kRel);
  EXPECT_REL(r->Cp, 1.7032806092559, 1e-10);
  EXPECT_REL(r->Cpk, 1.6632194493262013, 1e-10);
  EXPECT_REL(r->Pp, 1.6550863376767956, 1e-10);
  EXPECT_REL(r->Ppk, 1.6161587070146375, 1e-10);
  EXPECT_REL(r->PpmExpected, 0.80876702150810054, 1e-9);
  EXPECT_EQ(r->Normality.N, 125);
  EXPECT_REL(r->Normality.A2Star, 0.19219300641752556, 1e-10);

  EXPECT_EQ(r->ChartType, "XR");
  EXPECT_EQ(r->N, 5);
  EXPECT_EQ(r->RLabel, "R");
  EXPECT_EQ(r->XValues.size(), 25u);
  EXPECT_FALSE(r->LCLR.has_value());
  EXPECT_EQ(r->Status, "acceptable");  // 1.66 is below 1.67
}

TEST(ComputeXS, PistonRingsMatchReferenceFigures) {
  util::Result<Result> r = ComputeXS(testdata::kPistonRings, {74, 74.05, 73.95});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->RLabel, "S");
  EXPECT_REL(r->XBar, 74.001176, kRel);
  EXPECT_REL(r->RBar, 0.0092400366022855363, kRel);
  EXPECT_REL(r->SigmaHat, 0.0098299767282893272, kRel);
  EXPECT_REL(r->UCLX, 74.014364297709017, kRel);
  EXPECT_REL(r->LCLX, 73.987987702290982, kRel);
  EXPECT_REL(r->UCLR, 0.019302416768240297, kRel);
  EXPECT_FALSE(r->LCLR.has_value());  // n = 5: s̄ − 3σ(s) < 0
  EXPECT_REL(r->Cp, 1.6954940105505372, 1e-10);
  EXPECT_REL(r->Cpk, 1.6556159914223886, 1e-10);
}

TEST(ComputeMeR, PistonRingsMatchReferenceFigures) {
  util::Result<Result> r = ComputeMeR(testdata::kPistonRings, {74, 74.05, 73.95});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->RLabel, "R");
  EXPECT_EQ(r->XValues[0], 74.008);  // median of the first sample
  EXPECT_REL(r->XBar, 74.00176, kRel);
  EXPECT_REL(r->UCLX, 74.017487160000001, kRel);
  EXPECT_REL(r->LCLX, 73.98603284, kRel);
  EXPECT_REL(r->RBar, 0.022760000000000105, kRel);
  EXPECT_REL(r->Cpk, 1.6433251318101933, 1e-10);
}

TEST(Charts, RefuseBadInputWithTheirErrors) {
  using ChartFn = std::function<util::Result<Result>(const Subgroups&)>;
  const ChartFn xr = [](const Subgroups& s) { return ComputeXR(s, {}); };
  const ChartFn xs = [](const Subgroups& s) { return ComputeXS(s, {}); };
  const ChartFn mer = [](const Subgroups& s) { return ComputeMeR(s, {}); };
  const std::vector<double> five{1, 2, 3, 4, 5};
  struct Case {
    const char* Name;
    ChartFn Chart;
    Subgroups Input;
    const util::ErrorClass* Want;
  } cases[] = {
      {"XR empty", xr, {}, &ErrEmptyInput},
      {"XS empty", xs, {}, &ErrEmptyInput},
      {"MER empty", mer, {}, &ErrEmptyInput},
      {"XR n=1", xr, {{1}, {2}}, &ErrUnsupportedN},
      {"XR n=11", xr, {std::vector<double>(11, 1.0)}, &ErrUnsupportedN},
      {"MER n=11", mer, {std::vector<double>(11, 1.0)}, &ErrUnsupportedN},
      {"XR empty first subgroup", xr, {{}, five}, &ErrUnsupportedN},
      {"XS n=1", xs, {{1}, {2}}, &ErrUnsupportedNXS},
      {"XS n=26", xs, {std::vector<double>(26, 1.0)}, &ErrUnsupportedNXS},
      {"XR 5,5,4", xr, {five, five, {1, 2, 3, 4}}, &ErrUnsupportedN},
      {"MER 5,6", mer, {five, {1, 2, 3, 4, 5, 6}}, &ErrUnsupportedN},
      {"XS 5,5,4", xs, {five, five, {1, 2, 3, 4}}, &ErrUnsupportedNXS},
  };
  for (const Case& c : cases) {
    util::Result<Result> r = c.Chart(c.Input);
    ASSERT_FALSE(r.ok()) << c.Name;
    EXPECT_TRUE(r.error().Is(*c.Want)) << c.Name << ": " << r.error().message();
  }
  for (const std::vector<double>& values : {std::vector<double>{}, std::vector<double>{5}}) {
    util::Result<Result> r = ComputeXMR(values, {});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().Is(ErrTooFewValues));
    EXPECT_EQ(r.error().message(), "compute: нужно не менее 2 значений");
  }
  EXPECT_TRUE(ComputeXS({std::vector<double>(25, 1.0)}, {}).ok());
  EXPECT_EQ(ComputeXR({}, {}).error().message(), "compute: пустой ввод");
  EXPECT_EQ(ComputeXR({{1}}, {}).error().message(), "compute: нет коэффициентов для данного n (поддерживается 2…10)");
  EXPECT_EQ(ComputeXS({{1}}, {}).error().message(), "compute: X̄-S поддерживает объём подгруппы 2…25");
}

// Subgroups of size n with ranges and spreads that are not all zero.
Subgroups Spread(int n, int count) {
  Subgroups out;
  for (int j = 0; j < count; ++j) {
    std::vector<double> g;
    for (int i = 0; i < n; ++i) g.push_back(10 + ((i * 7 + j * 3) % 5) * 0.1);
    out.push_back(g);
  }
  return out;
}

TEST(Charts, LowerLimitOfTheLowerChartExistsOnlyWhereTheFactorsGiveOne) {
  for (auto chart : {&ComputeXR, &ComputeMeR}) {
    util::Result<Result> six = chart(Spread(6, 4), {});
    ASSERT_TRUE(six.ok());
    EXPECT_FALSE(six->LCLR.has_value());
    util::Result<Result> seven = chart(Spread(7, 4), {});
    ASSERT_TRUE(seven.ok());
    ASSERT_TRUE(seven->LCLR.has_value());
    EXPECT_DOUBLE_EQ(*seven->LCLR, 0.076 * seven->RBar);
  }
  util::Result<Result> xs5 = ComputeXS(Spread(5, 4), {});
  ASSERT_TRUE(xs5.ok());
  EXPECT_GT(xs5->RBar, 0);
  EXPECT_FALSE(xs5->LCLR.has_value());
  util::Result<Result> xs6 = ComputeXS(Spread(6, 4), {});
  ASSERT_TRUE(xs6.ok());
  ASSERT_TRUE(xs6->LCLR.has_value());
  EXPECT_GT(*xs6->LCLR, 0);
  // Without spread the limit exists and is 0 for every n.
  for (int n : {2, 5, 25}) {
    util::Result<Result> flat = ComputeXS({std::vector<double>(n, 0.1), std::vector<double>(n, 0.1)}, {});
    ASSERT_TRUE(flat.ok());
    EXPECT_EQ(flat->RBar, 0) << n;
    ASSERT_TRUE(flat->LCLR.has_value()) << n;
    EXPECT_EQ(*flat->LCLR, 0) << n;
  }
}

TEST(Charts, EqualValuesGiveZeroSigmaAndTheSpecialCapabilityValues) {
  // 0.1 is not exact in binary: the centre must still be exactly 0.1 and σ exactly 0.
  struct Case {
    double Value, Lsl, Usl;
    double Cp, Cpk;  // NaN compared as NaN
    const char* Status;
  } cases[] = {
      {0.1, 0.05, 0.15, kInf, kInf, "excellent"}, {10, 9, 11, kInf, kInf, "excellent"},
      {10, 9, 10, kInf, NAN, "critical"},    // centre on USL
      {10, 10, 11, kInf, NAN, "critical"},   // centre on LSL
      {12, 9, 11, kInf, -kInf, "critical"},  // outside
      {10, 10, 10, NAN, NAN, "critical"},    // USL = LSL
  };
  const auto same = [](double got, double want) { return std::isnan(want) ? std::isnan(got) : got == want; };
  for (const Case& c : cases) {
    const Tolerances tol{0, c.Usl, c.Lsl};
    const std::vector<double> values(10, c.Value);
    const std::vector<std::vector<double>> groups(3, std::vector<double>(5, c.Value));
    for (util::Result<Result> r :
         {ComputeXMR(values, tol), ComputeXR(groups, tol), ComputeXS(groups, tol), ComputeMeR(groups, tol)}) {
      ASSERT_TRUE(r.ok());
      const std::string where = r->ChartType + " " + std::to_string(c.Value);
      EXPECT_EQ(r->XBar, c.Value) << where;
      EXPECT_EQ(r->SigmaHat, 0) << where;
      EXPECT_EQ(r->UCLX, r->XBar) << where;
      EXPECT_EQ(r->LCLX, r->XBar) << where;
      EXPECT_TRUE(r->OutOfLimitsX.empty()) << where;  // points on the limits are inside
      EXPECT_TRUE(r->OutOfLimitsR.empty()) << where;
      EXPECT_TRUE(same(r->Cp, c.Cp)) << where << " cp " << r->Cp;
      EXPECT_TRUE(same(r->Cpk, c.Cpk)) << where << " cpk " << r->Cpk;
      EXPECT_TRUE(same(r->Pp, c.Cp)) << where << " pp " << r->Pp;
      EXPECT_TRUE(same(r->Ppk, c.Cpk)) << where << " ppk " << r->Ppk;
      EXPECT_TRUE(std::isnan(r->PpmExpected)) << where;
      EXPECT_EQ(r->Status, c.Status) << where;
      EXPECT_FALSE(r->Normality.Performed) << where;
    }
  }
}

TEST(Charts, WithoutToleranceCpIsZeroAndCpkNegative) {
  util::Result<Result> r = ComputeXMR(std::vector<double>{1, 3, 1, 3}, {});
  ASSERT_TRUE(r.ok());
  // MR̄ = 2, σ̂ = 2 / 1.128, x̄ = 2.
  EXPECT_EQ(r->Cp, 0);
  EXPECT_DOUBLE_EQ(r->Cpk, -2 / (3 * (2 / 1.128)));
  EXPECT_EQ(r->Status, "critical");
}

TEST(Charts, PointsBeyondTheLimitsAreListedAscending) {
  std::vector<double> values(20, 10.0);
  for (size_t i = 0; i < values.size(); ++i) values[i] += (i % 2) * 0.1;
  values[5] = 30;
  values[12] = -10;
  util::Result<Result> r = ComputeXMR(values, {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->OutOfLimitsX, (std::vector<int>{5, 12}));
  // The four jumps around the two spikes exceed 3.267·MR̄.
  EXPECT_EQ(r->OutOfLimitsR, (std::vector<int>{4, 5, 11, 12}));
}

TEST(Charts, SmallestInputsGiveCompleteCharts) {
  util::Result<Result> two = ComputeXMR(std::vector<double>{1, 2}, {});
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two->RValues, std::vector<double>{1});
  EXPECT_EQ(two->UCLR, 3.267);

  util::Result<Result> one = ComputeXR({{1, 2, 3, 4, 6}}, {});
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->XValues, std::vector<double>{3.2});
  EXPECT_EQ(one->RValues, std::vector<double>{5});
  EXPECT_DOUBLE_EQ(one->UCLX, 3.2 + 0.577 * 5);
  EXPECT_EQ(one->Normality.N, 5);

  util::Result<Result> med = ComputeMeR({{1, 2, 4, 9}, {9, 4, 2, 1}}, {});
  ASSERT_TRUE(med.ok());
  EXPECT_EQ(med->XValues, (std::vector<double>{3, 3}));
  EXPECT_EQ(med->RValues, (std::vector<double>{8, 8}));
}

TEST(Charts, MeansAreThePlainArithmeticMean) {
  // Subgroup means that are 0 in decimal stay exactly 0 (no crumbs that would
  // put a point beside a centre line it lies on); equal values are their mean.
  util::Result<Result> r = ComputeXR({{0.1, -0.2, 0.1}, {0.3, 0.1, -0.4}}, {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->XValues, (std::vector<double>{0, 0}));
  EXPECT_EQ(r->XBar, 0);
  util::Result<Result> flat = ComputeXS({std::vector<double>(10, 0.1)}, {0, 0.2, 0});
  ASSERT_TRUE(flat.ok());
  EXPECT_EQ(flat->XBar, 0.1);
  EXPECT_EQ(flat->RValues, std::vector<double>{0});
}

TEST(C4, MatchesTheGammaFormula) {
  struct {
    int N;
    double Want;
  } cases[] = {{2, 0.79788456080286536},
               {5, 0.93998560298662519},
               {6, 0.95153286194814459},
               {10, 0.97265927412158824},
               {25, 0.98964037558570308}};
  for (const auto& c : cases) EXPECT_REL(C4(c.N), c.Want, 1e-14);
  EXPECT_TRUE(std::isnan(C4(1)));
  EXPECT_TRUE(std::isnan(C4(0)));
}

TEST(Coefficients, HoldExactlyTheSizesTwoToTen) {
  EXPECT_EQ(Coefficients.Find(1), nullptr);
  EXPECT_EQ(Coefficients.Find(11), nullptr);
  ASSERT_NE(Coefficients.Find(2), nullptr);
  EXPECT_EQ(Coefficients.Find(2)->D4, 3.267);
  EXPECT_EQ(Coefficients.At(3).A2, 1.023);
  EXPECT_EQ(Coefficients.At(10).E2, 0.975);
  EXPECT_EQ(Coefficients.At(7).D3, 0.076);
  EXPECT_EQ(ATilde2.At(5), 0.691);
  EXPECT_FALSE(ATilde2.Contains(11));
}

TEST(Median, OddEvenAndInputOrderKept) {
  std::vector<double> v{9, 1, 4, 2};
  EXPECT_EQ(Median(v), 3);
  EXPECT_EQ(v, (std::vector<double>{9, 1, 4, 2}));
  EXPECT_EQ(Median(std::vector<double>{5, -1, 3}), 3);
  EXPECT_TRUE(std::isnan(Median({})));
}

}  // namespace
}  // namespace compute
