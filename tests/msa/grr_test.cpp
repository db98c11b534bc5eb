#include "msa/grr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "msa/errors.h"
#include "msa/reference_study.h"

namespace msa {
namespace {

using msa_test::ReferenceStudy;

const Tolerance kTol{2.5, -2.5};

// Expected values: an independent high-precision evaluation of the
// reference study. The printed method (with R̿ rounded to 0.3417) gives
// EV 0.20188, AV 0.22963, GRR 0.30575, PV 1.10456, TV 1.14610, %GRR 26.68,
// ndc 5.
TEST(ComputeARM, ReferenceStudy) {
  auto r = ComputeARM(ReferenceStudy(), std::nullopt);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->Method, "ARM");
  EXPECT_REL(r->EV, 0.20185666666666667, 1e-9);
  EXPECT_REL(r->AV, 0.22966702910320378, 1e-9);
  EXPECT_EQ(r->INT, 0);
  EXPECT_REL(r->GRR, 0.30576634565443861, 1e-9);
  EXPECT_REL(r->PV, 1.1045955555555556, 1e-9);
  EXPECT_REL(r->TV, 1.1461345468521381, 1e-9);
  EXPECT_REL(r->PctEV, 17.611952036614426, 1e-9);
  EXPECT_REL(r->PctAV, 20.038400354826136, 1e-9);
  EXPECT_EQ(r->PctINT, 0);
  EXPECT_REL(r->PctGRR, 26.678049841026672, 1e-9);
  EXPECT_REL(r->PctPV, 96.375731679088677, 1e-9);
  EXPECT_REL(r->NDC, 5.0936924729234812, 1e-9);
  EXPECT_EQ(r->NDCFloor, 5);
  EXPECT_TRUE(r->NDCOk);
  EXPECT_EQ(r->VerdictTV, "conditional");
  EXPECT_FALSE(r->PctGRRTol.has_value());
  EXPECT_EQ(r->VerdictTol, "");
  // No ANOVA figures for ARM.
  EXPECT_EQ(r->MSParts, 0);
  EXPECT_EQ(r->MSOperators, 0);
  EXPECT_EQ(r->MSInteraction, 0);
  EXPECT_EQ(r->MSError, 0);
  EXPECT_FALSE(r->Pooled);
  EXPECT_EQ(r->DistinctValues, 77);
  ASSERT_TRUE(r->Resolution.has_value());
  EXPECT_NEAR(*r->Resolution, 0.01, 1e-12);
  ASSERT_TRUE(r->Sheet.has_value());
  EXPECT_EQ(r->Sheet->Parts, 10);
}

// The printed ANOVA table of the reference study, sums of squares: for the parts 88.3619,
// appraisers 3.1673, interaction 0.3590, equipment 2.7589; the interaction
// (MS 0.01994 < 0.04598) is pooled. Digits from an independent evaluation.
TEST(ComputeANOVA, ReferenceStudy) {
  auto r = ComputeANOVA(ReferenceStudy(), std::nullopt);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->Method, "ANOVA");
  EXPECT_REL(r->MSParts, 9.8179927160493827, 1e-9);
  EXPECT_REL(r->MSOperators, 1.5836311111111111, 1e-9);
  EXPECT_REL(r->MSInteraction, 0.019943456790123457, 1e-9);
  EXPECT_REL(r->MSError, 0.045982222222222222, 1e-9);
  EXPECT_REL(r->MSParts * 9, 88.361934444444444, 1e-9);
  EXPECT_TRUE(r->Pooled);
  EXPECT_REL(r->EV, 0.19993317972081661, 1e-9);
  EXPECT_REL(r->AV, 0.22683752149632232, 1e-9);
  EXPECT_EQ(r->INT, 0);
  EXPECT_REL(r->GRR, 0.30237152232290468, 1e-9);
  EXPECT_REL(r->PV, 1.0423274938380348, 1e-9);
  EXPECT_REL(r->TV, 1.0852995632186301, 1e-9);
  EXPECT_REL(r->PctEV, 18.421934965852438, 1e-9);
  EXPECT_REL(r->PctAV, 20.900913368434355, 1e-9);
  EXPECT_REL(r->PctGRR, 27.860650881142289, 1e-9);
  EXPECT_REL(r->PctPV, 96.040533799428174, 1e-9);
  EXPECT_REL(r->NDC, 4.8605164766215832, 1e-9);
  EXPECT_EQ(r->NDCFloor, 4);
  EXPECT_FALSE(r->NDCOk);
  EXPECT_EQ(r->VerdictTV, "conditional");
  EXPECT_EQ(r->DistinctValues, 77);
  ASSERT_TRUE(r->Sheet.has_value());
}

TEST(GRR, ToleranceShare) {
  auto arm = ComputeARM(ReferenceStudy(), kTol);
  ASSERT_TRUE(arm.ok());
  ASSERT_TRUE(arm->PctGRRTol.has_value());
  EXPECT_REL(*arm->PctGRRTol, 36.691961478532633, 1e-9);
  EXPECT_EQ(arm->VerdictTol, "unacceptable");
  auto anova = ComputeANOVA(ReferenceStudy(), kTol);
  ASSERT_TRUE(anova.ok());
  EXPECT_REL(*anova->PctGRRTol, 36.284582678748562, 1e-9);
}

TEST(GRR, ToleranceErrors) {
  for (auto compute : {ComputeARM, ComputeANOVA}) {
    auto r = compute(ReferenceStudy(), Tolerance{1, 1});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().Is(ErrTolerance));
    r = compute(ReferenceStudy(), Tolerance{std::numeric_limits<double>::quiet_NaN(), 0});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().Is(ErrNotFinite));
  }
}

TEST(GRR, ShapeErrorsPassThrough) {
  StudyData eleven(11, {{1, 2}, {1, 2}});
  for (auto compute : {ComputeARM, ComputeANOVA}) {
    auto r = compute(eleven, std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().Is(ErrDims));
  }
}

// 0.1 does not survive a sum and division unchanged, so this also shows that
// rounding noise does not pass for variation.
TEST(GRR, AllEqualIsDegenerateEvenWithInvertedTolerance) {
  StudyData d(10, std::vector<std::vector<double>>(3, std::vector<double>(3, 0.1)));
  for (auto compute : {ComputeARM, ComputeANOVA}) {
    for (const auto& tol : {std::optional<Tolerance>{}, std::optional<Tolerance>{{0, 1}}}) {
      auto r = compute(d, tol);
      ASSERT_FALSE(r.ok());
      EXPECT_TRUE(r.error().Is(ErrDegenerate)) << r.error().message();
    }
  }
}

StudyData ExactRepeats(bool operatorsAgree) {
  const double parts[] = {0.1, 0.7, 1.3, 2.9, 0.3};
  StudyData d;
  for (double v : parts) {
    std::vector<std::vector<double>> cells;
    for (int j = 0; j < 3; ++j) {
      const double x = operatorsAgree ? v : v + 0.1 * j;
      cells.push_back({x, x, x});
    }
    d.push_back(cells);
  }
  return d;
}

TEST(GRR, ExactRepeatsGiveNoRepeatability) {
  auto arm = ComputeARM(ExactRepeats(false), std::nullopt);
  ASSERT_TRUE(arm.ok());
  EXPECT_EQ(arm->EV, 0);
  EXPECT_GT(arm->AV, 0);
  EXPECT_EQ(arm->GRR, arm->AV);
  auto anova = ComputeANOVA(ExactRepeats(false), std::nullopt);
  ASSERT_TRUE(anova.ok());
  EXPECT_EQ(anova->MSError, 0);
  EXPECT_GT(anova->AV, 0);
}

TEST(GRR, PerfectGaugeHasNoGaugeVariation) {
  for (auto compute : {ComputeARM, ComputeANOVA}) {
    auto r = compute(ExactRepeats(true), std::nullopt);
    ASSERT_TRUE(r.ok()) << r.error().message();
    SCOPED_TRACE(r->Method);
    EXPECT_EQ(r->EV, 0);
    EXPECT_EQ(r->AV, 0);
    EXPECT_EQ(r->INT, 0);
    EXPECT_EQ(r->GRR, 0);
    EXPECT_GT(r->PV, 0);
    EXPECT_EQ(r->NDC, 0);
    EXPECT_EQ(r->NDCFloor, 0);
    EXPECT_TRUE(r->NDCOk);
    EXPECT_EQ(r->VerdictTV, "acceptable");
  }
}

// 2 parts × 2 operators × 2 trials with integer values: cell means 11, 9 /
// 19, 21 (interaction ±1, SS_PO = 8 on 1 df) and every cell spread ±e around
// its mean (SS_E = 8e² on 4 df). e = 2 makes MS_PO = MS_E = 8 exactly.
StudyData InteractionStudy(double e) {
  return {{{11 - e, 11 + e}, {9 - e, 9 + e}}, {{19 - e, 19 + e}, {21 - e, 21 + e}}};
}

TEST(ComputeANOVA, PoolsWhenInteractionEqualsError) {
  auto r = ComputeANOVA(InteractionStudy(2), std::nullopt);
  ASSERT_TRUE(r.ok());
  EXPECT_DOUBLE_EQ(r->MSInteraction, 8);
  EXPECT_DOUBLE_EQ(r->MSError, 8);
  EXPECT_DOUBLE_EQ(r->MSParts, 200);
  EXPECT_EQ(r->MSOperators, 0);
  EXPECT_TRUE(r->Pooled);
  EXPECT_EQ(r->INT, 0);
  // MS_pool = (8 + 32) / 5 = 8; σ²_part = (200 − 8) / 4 = 48.
  EXPECT_DOUBLE_EQ(r->EV, std::sqrt(8.0));
  EXPECT_EQ(r->AV, 0);
  EXPECT_DOUBLE_EQ(r->PV, std::sqrt(48.0));
  EXPECT_DOUBLE_EQ(r->TV, std::sqrt(56.0));
}

TEST(ComputeANOVA, KeepsInteractionAboveError) {
  // e = 1.99: MS_E = 2 · 1.99² = 7.9202 just below MS_PO = 8.
  auto r = ComputeANOVA(InteractionStudy(1.99), std::nullopt);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->Pooled);
  EXPECT_NEAR(r->MSError, 7.9202, 1e-12);
  EXPECT_NEAR(r->EV, std::sqrt(7.9202), 1e-12);
  EXPECT_NEAR(r->INT, std::sqrt((8 - 7.9202) / 2), 1e-12);
  EXPECT_NEAR(r->PV, std::sqrt((200 - 8) / 4.0), 1e-12);
  EXPECT_NEAR(r->GRR, std::sqrt(7.9202 + (8 - 7.9202) / 2), 1e-12);
  EXPECT_GT(r->PctINT, 0);
}

GRRResult Components(double grr, double pv, double tv) {
  GRRResult r;
  r.GRR = grr;
  r.EV = grr;
  r.PV = pv;
  r.TV = tv;
  return r;
}

TEST(Finish, VerdictBoundaries) {
  struct Case {
    double Grr, Tv;
    const char* Want;
  } cases[] = {
      {0.999, 10, "acceptable"},
      {1, 10, "conditional"},  // exactly 10 %
      {3, 10, "conditional"},
      {3.001, 10, "unacceptable"},  // exactly 30 %, 30.01 %
  };
  for (const auto& c : cases) {
    GRRResult r = Components(c.Grr, 1, c.Tv);
    ASSERT_TRUE(Finish(r, std::nullopt).ok());
    EXPECT_EQ(r.VerdictTV, c.Want) << r.PctGRR;
    // The tolerance share is graded the same way: width 6·tv makes it equal.
    r = Components(c.Grr, 1, c.Tv);
    ASSERT_TRUE(Finish(r, Tolerance{6 * c.Tv, 0}).ok());
    EXPECT_DOUBLE_EQ(*r.PctGRRTol, r.PctGRR);
    EXPECT_EQ(r.VerdictTol, c.Want);
  }
}

TEST(Finish, NDCFloorAndRequirement) {
  struct Case {
    double Pv;
    int Floor;
    bool Ok;
  } cases[] = {{4.99, 4, false}, {5.0, 5, true}};
  for (const auto& c : cases) {
    GRRResult r = Components(1.41, c.Pv, 10);
    ASSERT_TRUE(Finish(r, std::nullopt).ok());
    EXPECT_DOUBLE_EQ(r.NDC, c.Pv);
    EXPECT_EQ(r.NDCFloor, c.Floor);
    EXPECT_EQ(r.NDCOk, c.Ok);
  }
  // A near-perfect gauge: NDC beyond any int saturates the floor.
  GRRResult r = Components(1e-12, 1, 1);
  ASSERT_TRUE(Finish(r, std::nullopt).ok());
  EXPECT_EQ(r.NDCFloor, std::numeric_limits<int>::max());
  EXPECT_TRUE(r.NDCOk);
}

TEST(Finish, DegenerateBeforeTolerance) {
  GRRResult r = Components(0, 0, 0);
  auto st = Finish(r, Tolerance{0, 1});
  ASSERT_FALSE(st.ok());
  EXPECT_TRUE(st.error().Is(ErrDegenerate));
}

TEST(ApplyThresholds, RegradesWithConfiguredThresholds) {
  // %GRR 15, ndc 4: the fixed grading says conditional and not met.
  GRRResult r = Components(1.41, 4.5, 9.4);
  ASSERT_TRUE(Finish(r, Tolerance{9.4 * 6, 0}).ok());
  ASSERT_NEAR(r.PctGRR, 15, 1e-12);
  EXPECT_EQ(r.VerdictTV, "conditional");
  EXPECT_EQ(r.NDCFloor, 4);
  EXPECT_FALSE(r.NDCOk);
  r.ApplyThresholds({20, 40, 3});
  EXPECT_EQ(r.VerdictTV, "acceptable");
  EXPECT_EQ(r.VerdictTol, "acceptable");
  EXPECT_TRUE(r.NDCOk);
  r.ApplyThresholds({5, 14, 5});
  EXPECT_EQ(r.VerdictTV, "unacceptable");
  EXPECT_FALSE(r.NDCOk);

  // Without tolerance VerdictTol stays empty; GRR = 0 with parts differing
  // meets ndc whatever the minimum.
  GRRResult perfect = Components(0, 2, 2);
  ASSERT_TRUE(Finish(perfect, std::nullopt).ok());
  perfect.ApplyThresholds({10, 30, 1000});
  EXPECT_TRUE(perfect.NDCOk);
  EXPECT_EQ(perfect.VerdictTol, "");
}

TEST(ComputeRange, D2StarByPartCount) {
  struct Case {
    size_t G;
    double D2;  // 0 when refused
    const util::ErrorClass* Err;
  } cases[] = {
      {2, 1.28, nullptr},      {10, 1.16, nullptr},     {16, 1.128, nullptr},
      {40, 1.128, nullptr},    {11, 0, &ErrRangeD2Gap}, {12, 0, &ErrRangeD2Gap},
      {15, 0, &ErrRangeD2Gap}, {1, 0, &ErrRangeDims},   {0, 0, &ErrRangeDims},
  };
  for (const auto& c : cases) {
    std::vector<double> a(c.G, 1.0), b(c.G, 1.5);
    auto r = ComputeRange(a, b, std::nullopt);
    if (c.Err) {
      ASSERT_FALSE(r.ok()) << c.G;
      EXPECT_TRUE(r.error().Is(*c.Err)) << c.G;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.G;
    EXPECT_EQ(r->D2Star, c.D2);
    EXPECT_DOUBLE_EQ(r->RBar, 0.5);
    EXPECT_DOUBLE_EQ(r->GRR, 0.5 / c.D2);
  }
  std::vector<double> five(5, 1.0), six(6, 1.0);
  auto r = ComputeRange(five, six, std::nullopt);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrRangeDims));
}

TEST(ComputeRange, KnownAnswerWithTolerance) {
  const std::vector<double> a = {1.0, 2.0}, b = {1.5, 1.75};
  auto r = ComputeRange(a, b, Tolerance{7, 1});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->Method, "RANGE");
  EXPECT_DOUBLE_EQ(r->RBar, 0.375);
  EXPECT_DOUBLE_EQ(r->D2Star, 1.28);
  EXPECT_DOUBLE_EQ(r->GRR, 0.375 / 1.28);
  EXPECT_DOUBLE_EQ(*r->PctGRRTol, 100 * 0.375 / 1.28);  // width 6: one sixth is 1
  EXPECT_EQ(r->VerdictTol, "conditional");
  r->ApplyThresholds({20, 25, 5});
  EXPECT_EQ(r->VerdictTol, "unacceptable");

  auto none = ComputeRange(a, b, std::nullopt);
  ASSERT_TRUE(none.ok());
  none->ApplyThresholds({20, 25, 5});
  EXPECT_FALSE(none->PctGRRTol.has_value());
  EXPECT_EQ(none->VerdictTol, "");
}

TEST(ComputeRange, RefusesBadTolerancesAndValues) {
  const std::vector<double> a = {1.0, 2.0}, b = {1.5, 1.75};
  auto r = ComputeRange(a, b, Tolerance{1, 2});
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrTolerance));
  const std::vector<double> bad = {1.0, std::numeric_limits<double>::infinity()};
  r = ComputeRange(a, bad, std::nullopt);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrNotFinite));
  const std::vector<double> huge = {1e308, -1e308}, neg = {-1e308, 1e308};
  r = ComputeRange(huge, neg, std::nullopt);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrOverflow));
}

TEST(ResolutionOf, DistinctValuesAndSmallestGap) {
  const std::vector<double> three = {1.05, 1.00, 1.02, 1.00};
  auto r = ResolutionOf(three);
  EXPECT_EQ(r.Distinct, 3);
  ASSERT_TRUE(r.Resolution.has_value());
  EXPECT_NEAR(*r.Resolution, 0.02, 1e-12);

  const std::vector<double> same = {2.5, 2.5, 2.5};
  r = ResolutionOf(same);
  EXPECT_EQ(r.Distinct, 1);
  EXPECT_FALSE(r.Resolution.has_value());
}

}  // namespace
}  // namespace msa
