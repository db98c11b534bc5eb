#include "compute/baseline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "compute/attribute.h"
#include "compute/charts.h"
#include "compute/detect.h"
#include "compute/errors.h"

namespace compute {
namespace {

// Twelve subgroups of five; the first eight are the stable stretch.
const Subgroups kGroups = {
    {10.1, 9.9, 10.0, 10.2, 9.8},   {10.0, 10.1, 9.9, 10.0, 10.1},  {9.8, 10.2, 10.0, 9.9, 10.1},
    {10.3, 9.9, 10.0, 10.1, 9.7},   {10.0, 10.0, 10.1, 9.9, 10.2},  {9.9, 10.1, 10.0, 10.2, 9.8},
    {10.1, 10.0, 9.9, 10.0, 10.0},  {10.2, 9.8, 10.1, 10.0, 9.9},   {10.6, 10.4, 10.5, 10.7, 10.5},
    {10.5, 10.6, 10.4, 10.6, 10.5}, {10.4, 10.5, 10.6, 10.5, 10.4}, {10.6, 10.5, 10.5, 10.4, 10.6},
};
const std::vector<double> kValues = {9.9, 10.1, 10.0, 10.2, 9.8, 10.0, 10.1, 9.9, 10.0, 10.2, 10.4, 10.6};

ChartInput Input(std::string_view chart, const std::vector<double>& values, const Subgroups& groups) {
  ChartInput in;
  in.ChartType = chart;
  in.Values = values;
  in.SubgroupValues = &groups;
  return in;
}

// A baseline of the first k points without exclusions has exactly the
// limits a Phase I computation of those k points gives, on every variable
// chart.
TEST(FreezeLimits, FirstPointsGiveExactlyThePhaseOneLimits) {
  const Subgroups first(kGroups.begin(), kGroups.begin() + 8);
  const std::vector<double> head(kValues.begin(), kValues.begin() + 8);
  for (std::string_view chart : {kChartXMR, kChartXR, kChartXS, kChartMeR}) {
    SCOPED_TRACE(std::string(chart));
    auto frozen = FreezeLimits(Input(chart, head, first), {});
    ASSERT_TRUE(frozen.ok()) << frozen.error().message();
    auto phaseI = ComputeVariableChart(Input(chart, head, first));
    ASSERT_TRUE(phaseI.ok());
    EXPECT_EQ(frozen->ChartType, chart);
    EXPECT_EQ(frozen->SubgroupSize, chart == kChartXMR ? 1 : 5);
    EXPECT_EQ(frozen->Points, 8);
    EXPECT_EQ(frozen->CL, phaseI->XBar);
    EXPECT_EQ(frozen->Sigma, phaseI->SigmaHat);
    EXPECT_EQ(frozen->UCL, phaseI->UCLX);
    EXPECT_EQ(frozen->LCL, phaseI->LCLX);
    EXPECT_EQ(frozen->CLR, phaseI->RBar);
    EXPECT_EQ(frozen->UCLR, phaseI->UCLR);
    EXPECT_EQ(frozen->LCLR, phaseI->LCLR);
  }
}

TEST(FreezeLimits, ExcludedSubgroupsLeaveTheFigures) {
  Subgroups kept = {kGroups[0], kGroups[1], kGroups[3], kGroups[4], kGroups[5]};
  const Subgroups first(kGroups.begin(), kGroups.begin() + 6);
  const int64_t excluded[] = {2};
  auto frozen = FreezeLimits(Input(kChartXR, {}, first), excluded);
  ASSERT_TRUE(frozen.ok());
  auto without = ComputeXR(kept, {});
  ASSERT_TRUE(without.ok());
  EXPECT_EQ(frozen->Points, 5);
  EXPECT_EQ(frozen->CL, without->XBar);
  EXPECT_EQ(frozen->UCL, without->UCLX);
  EXPECT_EQ(frozen->CLR, without->RBar);
}

// On X-MR the moving ranges on both sides of an excluded value go too: the
// outlier weighs on neither x̄ nor MR̄, and no range spans the gap.
TEST(FreezeLimits, XMRLeavesTheMovingRangesNextToAnExcludedValue) {
  const std::vector<double> values = {10, 11, 50, 13, 11, 10};
  const int64_t excluded[] = {2};
  auto frozen = FreezeLimits(Input(kChartXMR, values, {}), excluded);
  ASSERT_TRUE(frozen.ok());
  // x̄ of 10, 11, 13, 11, 10; MR̄ of |11−10|, |11−13|, |10−11|: a range across the gap (|13 − 11|)
  // would make it 1.5.
  EXPECT_DOUBLE_EQ(frozen->CL, 11.0);
  EXPECT_DOUBLE_EQ(*frozen->CLR, (1.0 + 2.0 + 1.0) / 3.0);
  EXPECT_DOUBLE_EQ(*frozen->UCL, 11.0 + 2.66 * (4.0 / 3.0));
  EXPECT_DOUBLE_EQ(*frozen->Sigma, (4.0 / 3.0) / 1.128);
  EXPECT_EQ(frozen->Points, 5);
}

TEST(FreezeLimits, RefusesBadExclusionsAndTooFewPoints) {
  const std::vector<double> values = {1, 2, 3, 4};
  struct Case {
    std::vector<int64_t> Excluded;
    const util::ErrorClass* Error;
  } cases[] = {
      {{4}, &ErrExcludedIndex},       {{-1}, &ErrExcludedIndex},
      {{1, 1}, &ErrExcludedRepeated}, {{0, 1, 2}, &ErrBaselineTooFew},  // one value left
      {{1, 3}, &ErrBaselineTooFew},  // 1 and 3 kept: no two neighbours, no moving range
  };
  for (const Case& c : cases) {
    auto r = FreezeLimits(Input(kChartXMR, values, {}), c.Excluded);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().Is(*c.Error)) << r.error().message();
  }
  const Subgroups one = {kGroups[0]};
  EXPECT_TRUE(FreezeLimits(Input(kChartXR, {}, one), {}).error().Is(ErrBaselineTooFew));
}

// A point beyond the fixed UCL that recalculated limits would take in is
// marked, and the rules are judged around the fixed centre line.
TEST(PhaseTwo, PointsAreJudgedAgainstTheFixedLimits) {
  const std::vector<double> stable = {9.9, 10.1, 9.9, 10.1, 9.9, 10.1, 9.9, 10.1};  // x̄ 10, MR̄ 0.2
  auto frozen = FreezeLimits(Input(kChartXMR, stable, {}), {});
  ASSERT_TRUE(frozen.ok());
  ASSERT_NEAR(*frozen->UCL, 10.532, 1e-12);

  const std::vector<double> shifted = {10.4, 10.6, 10.4, 10.6, 10.4, 10.6, 10.4};
  const Grading grading{{1.67, 1.33, 1.0}, "GOST", ToleranceTest::UpperAboveLower};
  ChartInput in = Input(kChartXMR, shifted, {});
  auto phaseI = AnalyseVariableChart(in, grading);
  ASSERT_TRUE(phaseI.ok());
  EXPECT_TRUE(phaseI->Chart.OutOfLimitsX.empty());
  EXPECT_TRUE(phaseI->Chart.RuleHitsX.empty());

  in.Fixed = &*frozen;
  auto phaseII = AnalyseVariableChart(in, grading);
  ASSERT_TRUE(phaseII.ok());
  const Result& r = phaseII->Chart;
  EXPECT_EQ(r.XBar, frozen->CL);
  EXPECT_EQ(r.UCLX, *frozen->UCL);
  EXPECT_EQ(r.RBar, *frozen->CLR);
  EXPECT_EQ(r.OutOfLimitsX, (std::vector<int>{1, 3, 5}));
  ASSERT_EQ(r.RuleHitsX.size(), 1u);
  EXPECT_EQ(r.RuleHitsX[0].Rule, "G2");  // seven in a row above the fixed centre line
  // Capability stays that of the data shown.
  EXPECT_EQ(r.SigmaHat, phaseI->Chart.SigmaHat);
  EXPECT_EQ(r.Normality.N, phaseI->Chart.Normality.N);
}

// A p chart with varying sample sizes against a fixed p̄: each sample's
// limits from p̄ and its own n; the capability figure is the data's own.
TEST(PhaseTwo, PChartUsesTheFixedProportionWithEachSampleSize) {
  const std::vector<int64_t> counts = {5, 10, 2};
  const std::vector<int64_t> sizes = {50, 100, 200};
  auto r = ComputeP(counts, sizes, 0.04);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->CL, 0.04);
  EXPECT_DOUBLE_EQ(r->CapabilityP, 17.0 / 350.0);
  for (size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_DOUBLE_EQ(r->UCL[i], 0.04 + 3 * std::sqrt(0.04 * 0.96 / static_cast<double>(sizes[i])));
  }
  // 10/100 lies above 0.04 + 3·√(0.04·0.96/100) ≈ 0.0988, inside the limits of the data's own p̄ (≈ 0.113).
  EXPECT_EQ(r->OutOfLimits, (std::vector<int>{1}));
  auto own = ComputeP(counts, sizes);
  ASSERT_TRUE(own.ok());
  EXPECT_TRUE(own->OutOfLimits.empty());
}

TEST(PhaseTwo, DetectorsScaleByTheGivenSigma) {
  DetectorInput in;
  in.SubgroupValues = &kGroups;
  in.Target = 10.0;
  in.Sigma = 0.2;
  auto d = AnalyseDetectors(in);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d->SigmaHat, 0.2);
  EXPECT_DOUBLE_EQ(d->SigmaSeries, 0.2 / std::sqrt(5.0));
  EXPECT_EQ(d->Target, 10.0);
}

}  // namespace
}  // namespace compute
