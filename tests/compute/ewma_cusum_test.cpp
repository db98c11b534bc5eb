#include "compute/ewma_cusum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "compute/errors.h"
#include "near.h"

namespace compute {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ComputeEWMA, StatisticLimitsAndSignalsAgainstReference) {
  const std::vector<double> x{10.2, 9.8, 10.5, 11.0, 10.9, 11.3};
  util::Result<EWMAResult> r = ComputeEWMA(x, 10, 0.4, 0.3, 2.7);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->Lambda, 0.3);
  EXPECT_EQ(r->L, 2.7);
  EXPECT_EQ(r->Target, 10);
  EXPECT_EQ(r->Sigma, 0.4);
  const double z[] = {10.06, 9.982, 10.1374, 10.39618, 10.547326, 10.7731282};
  const double ucl[] = {
      10.324, 10.395492401949772, 10.426167781044039, 10.44041945804426, 10.447237024989837, 10.450539974581238};
  ASSERT_EQ(r->Z.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_REL(r->Z[i], z[i], 1e-14);
    EXPECT_REL(r->UCL[i], ucl[i], 1e-14);
    EXPECT_REL(r->LCL[i], 20 - ucl[i], 1e-14);
  }
  EXPECT_EQ(r->Signals, (std::vector<int>{4, 5}));
}

TEST(ComputeEWMA, LimitShapes) {
  const std::vector<double> x{1, -1, 2, 0};
  util::Result<EWMAResult> one = ComputeEWMA(x, 0, 1, 1, 3);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->Z, x);  // λ = 1: z is the series
  EXPECT_EQ(one->UCL, (std::vector<double>(4, 3)));
  EXPECT_EQ(one->LCL, (std::vector<double>(4, -3)));

  util::Result<EWMAResult> std02 = ComputeEWMA(std::vector<double>(200, 0), 0, 1, 0.2, 3);
  ASSERT_TRUE(std02.ok());
  EXPECT_REL(std02->UCL.front(), 0.6, 1e-15);
  EXPECT_REL(std02->UCL.back(), 1.0, 1e-15);  // 3·√(0.2/1.8)
  EXPECT_TRUE(std02->Signals.empty());

  util::Result<EWMAResult> flat = ComputeEWMA(std::vector<double>{5, 5, 5.1}, 5, 0, 0.2, 3);
  ASSERT_TRUE(flat.ok());
  EXPECT_EQ(flat->UCL, (std::vector<double>(3, 5)));
  EXPECT_EQ(flat->Signals, std::vector<int>{2});  // σ = 0: any z off target signals
}

TEST(ComputeCUSUM, StepOfTwoSigmasSignalsFromTheFourthShiftedPoint) {
  const std::vector<double> x{0, 0, 2, 2, 2, 2, 2, -1};
  util::Result<CUSUMResult> r = ComputeCUSUM(x, 0, 1, 0.5, 5);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->KAbs, 0.5);
  EXPECT_EQ(r->HAbs, 5);
  EXPECT_EQ(r->CPlus, (std::vector<double>{0, 0, 1.5, 3, 4.5, 6, 7.5, 6}));
  EXPECT_EQ(r->CMinus, (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0.5}));
  EXPECT_EQ(r->Signals, (std::vector<int>{5, 6, 7}));  // no reset after a signal

  util::Result<CUSUMResult> scaled = ComputeCUSUM(std::vector<double>{10, 6, 6}, 10, 2, 0, 1);
  ASSERT_TRUE(scaled.ok());
  EXPECT_EQ(scaled->CMinus, (std::vector<double>{0, 4, 8}));
  EXPECT_EQ(scaled->Signals, (std::vector<int>{1, 2}));

  util::Result<CUSUMResult> flat = ComputeCUSUM(std::vector<double>{1, 1.5}, 1, 0, 0.5, 5);
  ASSERT_TRUE(flat.ok());
  EXPECT_EQ(flat->HAbs, 0);
  EXPECT_EQ(flat->Signals, std::vector<int>{1});  // σ = 0: every positive sum signals
}

TEST(EWMAAndCUSUM, ValidationOrder) {
  const std::vector<double> ok{1, 2, 3};
  const std::vector<double> one{1};
  const std::vector<double> withInf{1, kInf};
  const auto ewma = [](const std::vector<double>& s, double t, double sg, double lam, double l) {
    util::Result<EWMAResult> r = ComputeEWMA(s, t, sg, lam, l);
    return r.ok() ? nullptr : r.error().Class();
  };
  const auto cusum = [](const std::vector<double>& s, double t, double sg, double k, double h) {
    util::Result<CUSUMResult> r = ComputeCUSUM(s, t, sg, k, h);
    return r.ok() ? nullptr : r.error().Class();
  };
  EXPECT_EQ(ewma(one, NAN, -1, 0, 0), &ErrTooFewValues);
  EXPECT_EQ(ewma(ok, NAN, 1, 0.2, 3), &ErrNotFiniteIn);
  EXPECT_EQ(ewma(ok, 0, kInf, 0.2, 3), &ErrNotFiniteIn);
  EXPECT_EQ(ewma(withInf, 0, 1, 1.5, 3), &ErrNotFiniteIn);  // before the range test
  EXPECT_EQ(ewma(ok, 0, 1, 0, 3), &ErrEWMAParams);
  EXPECT_EQ(ewma(ok, 0, 1, 1.5, 3), &ErrEWMAParams);
  EXPECT_EQ(ewma(ok, 0, 1, 0.2, 0), &ErrEWMAParams);
  EXPECT_EQ(ewma(ok, 0, -0.1, 0.2, 3), &ErrEWMAParams);
  EXPECT_EQ(ewma(ok, 0, 0, 1, 3), nullptr);

  EXPECT_EQ(cusum(one, 0, 1, -1, 0), &ErrTooFewValues);
  EXPECT_EQ(cusum(ok, 0, 1, NAN, 5), &ErrNotFiniteIn);
  EXPECT_EQ(cusum(ok, 0, 1, 0.5, -kInf), &ErrNotFiniteIn);
  EXPECT_EQ(cusum(withInf, 0, 1, -1, 5), &ErrNotFiniteIn);
  EXPECT_EQ(cusum(ok, 0, 1, -0.1, 5), &ErrCUSUMParams);
  EXPECT_EQ(cusum(ok, 0, 1, 0.5, 0), &ErrCUSUMParams);
  EXPECT_EQ(cusum(ok, 0, -1, 0.5, 5), &ErrCUSUMParams);
  EXPECT_EQ(cusum(ok, 0, 1, 0, 5), nullptr);  // k = 0 is allowed

  EXPECT_EQ(ComputeEWMA(ok, 0, 1, 0, 3).error().message(), "compute: EWMA — требуется λ ∈ (0;1], L > 0, σ ≥ 0");
  EXPECT_EQ(ComputeCUSUM(ok, 0, 1, 0, 0).error().message(), "compute: CUSUM — требуется k ≥ 0, h > 0, σ ≥ 0");
  EXPECT_EQ(ComputeCUSUM(withInf, 0, 1, 0, 1).error().message(),
            "compute: входные данные должны быть конечными числами (NaN/Inf недопустимы)");
}

}  // namespace
}  // namespace compute
