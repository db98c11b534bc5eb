#include "msa/stability.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "msa/errors.h"

namespace msa {
namespace {

using ::testing::ElementsAre;
using Groups = std::vector<std::vector<double>>;

// Single values 0, 1, 0, 1, … (ten) and then 8. By hand: X̄ = 13/11, MR̄ =
// (9·1 + 7)/10 = 1.6, UCL_X = X̄ + 2.66·1.6 ≈ 5.44 (the 8 at position 10 is
// beyond), UCL_MR = 3.267·1.6 ≈ 5.23 (moving range 7 at position 9 is
// beyond). The ten first values all lie below X̄ and the nine first moving
// ranges below MR̄.
Groups SpikeSeries() {
  Groups g;
  for (int i = 0; i < 10; ++i) g.push_back({static_cast<double>(i % 2)});
  g.push_back({8});
  return g;
}

TEST(ComputeStability, SingleValuesGiveIndividualsChartAndOrderedSignals) {
  auto r = ComputeStability(SpikeSeries(), 0.5, "GOST");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->Chart.ChartType, "XMR");
  EXPECT_EQ(r->Chart.RValues.size(), 10u);  // moving ranges
  EXPECT_NEAR(r->Chart.XBar, 13.0 / 11, 1e-12);
  EXPECT_NEAR(r->Chart.RBar, 1.6, 1e-12);
  EXPECT_EQ(r->GroupCount, 11);
  EXPECT_EQ(r->TrialsPerGroup, 1);
  EXPECT_THAT(r->Reference, ::testing::Optional(0.5));
  EXPECT_FALSE(r->SchemeOk);
  EXPECT_FALSE(r->Stable);

  ASSERT_EQ(r->Signals.size(), 4u);
  const StabilitySignal& xLimit = r->Signals[0];
  EXPECT_EQ(xLimit.Series, "X");
  EXPECT_EQ(xLimit.Rule, "LIMIT");
  EXPECT_EQ(xLimit.Desc, "выход за контрольные границы");
  EXPECT_THAT(xLimit.Indices, ElementsAre(10));
  const StabilitySignal& rLimit = r->Signals[1];
  EXPECT_EQ(rLimit.Series, "R");
  EXPECT_EQ(rLimit.Rule, "LIMIT");
  EXPECT_EQ(rLimit.Desc, "выход за контрольные границы карты размахов");
  EXPECT_THAT(rLimit.Indices, ElementsAre(9));
  EXPECT_EQ(r->Signals[2].Series, "X");
  EXPECT_EQ(r->Signals[2].Rule, "G2");
  EXPECT_THAT(r->Signals[2].Indices, ElementsAre(6, 7, 8, 9));
  EXPECT_EQ(r->Signals[3].Series, "R");
  EXPECT_EQ(r->Signals[3].Rule, "G2");
  EXPECT_THAT(r->Signals[3].Indices, ElementsAre(6, 7, 8));
  // The rule hits are also on the chart.
  ASSERT_EQ(r->Chart.RuleHitsX.size(), 1u);
  ASSERT_EQ(r->Chart.RuleHitsR.size(), 1u);
}

TEST(ComputeStability, RuleSetSelectsRules) {
  struct Case {
    const char* Set;
    std::vector<int> X, R;  // positions of the same-side rule on X and R
    const char* Code;
  } cases[] = {
      {"WE", {7, 8, 9}, {7, 8}, "W4"},
      {"NELSON", {8, 9}, {8}, "N2"},
      {"nelson", {6, 7, 8, 9}, {6, 7, 8}, "G2"},
  };
  for (const auto& c : cases) {
    auto r = ComputeStability(SpikeSeries(), std::nullopt, c.Set);
    ASSERT_TRUE(r.ok()) << c.Set;
    ASSERT_EQ(r->Signals.size(), 4u) << c.Set;
    EXPECT_EQ(r->Signals[2].Rule, c.Code) << c.Set;
    EXPECT_EQ(r->Signals[2].Indices, c.X) << c.Set;
    EXPECT_EQ(r->Signals[3].Rule, c.Code) << c.Set;
    EXPECT_EQ(r->Signals[3].Indices, c.R) << c.Set;
    EXPECT_FALSE(r->Reference.has_value());
  }
}

// Groups of 5 with means alternating 10.25 / 10.5 and every range 0.5
// (binary fractions, so every range is exactly R̄): no limit, no rule.
Groups SteadyGroups(int count) {
  Groups g;
  for (int j = 0; j < count; ++j) {
    const double b = j % 2 == 0 ? 10 : 10.25;
    g.push_back({b, b + 0.125, b + 0.25, b + 0.375, b + 0.5});
  }
  return g;
}

TEST(ComputeStability, SteadyGroupsAreStableWithoutCapability) {
  auto r = ComputeStability(SteadyGroups(20), std::nullopt, "GOST");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->Chart.ChartType, "XR");
  EXPECT_EQ(r->Chart.N, 5);
  EXPECT_EQ(r->TrialsPerGroup, 5);
  EXPECT_TRUE(r->SchemeOk);
  EXPECT_TRUE(r->Stable);
  EXPECT_TRUE(r->Signals.empty());
  EXPECT_TRUE(r->Chart.RuleHitsX.empty());
  const compute::Result& c = r->Chart;
  for (double v : {c.Cp, c.Cpk, c.Pp, c.Ppk, c.PpmExpected}) EXPECT_TRUE(std::isnan(v));
  EXPECT_EQ(c.Status, "");
  EXPECT_FALSE(c.Normality.Performed);
  EXPECT_EQ(c.Normality.N, 0);
  EXPECT_EQ(c.Normality.Critical, 0);
  EXPECT_FALSE(c.Normality.Normal);
  EXPECT_EQ(c.Normality.Note, "");
  EXPECT_EQ(c.Histogram.BinCount, 0);

  auto short19 = ComputeStability(SteadyGroups(19), std::nullopt, "GOST");
  ASSERT_TRUE(short19.ok());
  EXPECT_FALSE(short19->SchemeOk);
}

TEST(ComputeStability, RefusesBadInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* Name;
    Groups Data;
    std::optional<double> Ref;
    const util::ErrorClass& Want;
  } cases[] = {
      {"no groups", {}, std::nullopt, ErrStabilityDims},
      {"one group", {{1, 2, 3}}, std::nullopt, ErrStabilityDims},
      {"groups of 11", Groups(3, std::vector<double>(11, 1.0)), std::nullopt, ErrStabilityDims},
      {"empty first group", {{}, {}}, std::nullopt, ErrStabilityDims},
      {"unequal groups", {{1, 2}, {1, 2}, {1}}, std::nullopt, ErrStabilityDims},
      {"size error met first", {{1, 2}, {1}, {1, nan}}, std::nullopt, ErrStabilityDims},
      {"NaN met first", {{1, 2}, {inf, 2}, {1}}, std::nullopt, ErrNotFinite},
      {"NaN reference", {{1, 2}, {1, 2}}, nan, ErrNotFinite},
      {"values beyond the doubles", {{1e308}, {-1e308}, {1e308}}, std::nullopt, ErrOverflow},
  };
  for (const auto& c : cases) {
    auto r = ComputeStability(c.Data, c.Ref, "GOST");
    ASSERT_FALSE(r.ok()) << c.Name;
    EXPECT_TRUE(r.error().Is(c.Want)) << c.Name << ": " << r.error().message();
  }
}

}  // namespace
}  // namespace msa
