#include "compute/overall.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "near.h"

namespace compute {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PpmFromIndices, NormalTailsOnBothSides) {
  struct {
    double Ppu, Ppl, Want;
  } cases[] = {
      {1, 1, 2699.796063260207},      // two tails of 0.00135
      {2, 2, 0.001973175400848959},   // 1 − (1 + erf)/2 as stated, not the exact tail 0.00197317529…
      {kInf, 1, 1349.8980316301036},  // an infinite index contributes nothing
      {-1, 1, 1000000.0},             // centre outside: more than half on that side
      {0.5, 1.5, 66810.59894198283},
  };
  for (const auto& c : cases) EXPECT_REL(PpmFromIndices(c.Ppu, c.Ppl), c.Want, 1e-13);
  EXPECT_EQ(PpmFromIndices(kInf, kInf), 0);
  EXPECT_EQ(PpmFromIndices(3, 3), 0);  // erf rounds to 1: the stated formula gives exactly 0
  EXPECT_TRUE(std::isnan(PpmFromIndices(NAN, 1)));
}

TEST(LogPhi, LogarithmOfTheNormalDistributionFloored) {
  EXPECT_REL(LogPhi(0), -0.69314718055994531, 1e-15);
  EXPECT_REL(LogPhi(-5), -15.064998393988726, 1e-14);
  EXPECT_REL(LogPhi(3), -0.0013508099647481938, 1e-13);
  EXPECT_REL(LogPhi(-40), -690.77552789821371, 1e-15);  // Φ below 1e-300 is raised to it
  EXPECT_EQ(LogPhi(40), 0);
}

TEST(AndersonDarling, CorrectedStatisticAgainstReference) {
  struct {
    std::vector<double> Values;
    double A2star;
    bool Normal;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8}, 0.15127395546221166, true},  // 8 values: the test runs
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 50}, 3.5208423523272387, false},
      {{0, 0.1, 0.4, 0.9, 1.6, 2.5, 3.6, 4.9, 6.4, 8.1, 10, 12.1}, 0.49926460733806887, true},
  };
  for (const auto& c : cases) {
    NormalityCheck nc = AndersonDarling(c.Values);
    EXPECT_TRUE(nc.Performed);
    EXPECT_EQ(nc.N, static_cast<int>(c.Values.size()));
    EXPECT_REL(nc.A2Star, c.A2star, 1e-12);
    EXPECT_EQ(nc.Critical, 0.752);
    EXPECT_EQ(nc.Normal, c.Normal);
    EXPECT_EQ(nc.Note, "");
  }
}

TEST(AndersonDarling, LargeSampleAgainstReference) {
  // 5000 sums of three scrambled uniform grids (the long-list sort path).
  std::vector<double> v;
  for (long i = 0; i < 5000; ++i) {
    const double a = static_cast<double>((i * 7919) % 5003) / 5003.0;
    const double b = static_cast<double>((i * 104729) % 4999) / 4999.0;
    const double c = static_cast<double>((i * 1299709) % 4993) / 4993.0;
    v.push_back((a + b) + c);
  }
  NormalityCheck nc = AndersonDarling(v);
  EXPECT_REL(nc.A2Star, 2.0168646770550172, 1e-10);
  EXPECT_FALSE(nc.Normal);
}

TEST(AndersonDarling, NotPerformedForFewOrEqualValues) {
  NormalityCheck seven = AndersonDarling(std::vector<double>{1, 2, 3, 4, 5, 6, 7});
  EXPECT_FALSE(seven.Performed);
  EXPECT_EQ(seven.N, 7);
  EXPECT_EQ(seven.A2Star, 0);
  EXPECT_EQ(seven.Critical, 0.752);
  EXPECT_TRUE(seven.Normal);
  EXPECT_EQ(seven.Note, "N < 8 — критерий нормальности не применяется (ТЗ §4.12)");

  NormalityCheck flat = AndersonDarling(std::vector<double>(10, 0.3));
  EXPECT_FALSE(flat.Performed);
  EXPECT_EQ(flat.N, 10);
  EXPECT_TRUE(flat.Normal);
  EXPECT_EQ(flat.Note, "σ = 0 (все значения равны) — критерий не применяется");
}

TEST(FillOverall, ToleranceSixSigmasWideGivesAbout2700Ppm) {
  const std::vector<double> values{-1, 1, -1, 1};
  const double s = std::sqrt(4.0 / 3);
  Result r;
  r.Cp = 42;  // untouched
  FillOverall(r, values, {0, 3 * s, -3 * s});
  EXPECT_REL(r.Pp, 1, 1e-15);
  EXPECT_REL(r.Ppk, 1, 1e-15);
  EXPECT_REL(r.PpmExpected, 2699.7960632601891, 1e-12);
  EXPECT_EQ(r.Cp, 42);
  EXPECT_FALSE(r.Normality.Performed);
  EXPECT_EQ(r.Normality.N, 4);
}

TEST(BuildHistogram, BinCountBySturgesRule) {
  struct {
    int M;
    int Bins;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {10, 5}, {64, 7}, {65, 8}, {100, 8}, {1000, 11}};
  for (const auto& c : cases) {
    std::vector<double> v(c.M);
    for (int i = 0; i < c.M; ++i) v[i] = i * 0.5;
    Histogram h = BuildHistogram(v, 0, 0, 0);
    if (c.M == 1) {
      EXPECT_EQ(h.BinCount, 1);  // one value: one bin of width 1 centred on it
      continue;
    }
    EXPECT_EQ(h.BinCount, c.Bins) << c.M;
    ASSERT_TRUE(h.Bins.has_value());
    EXPECT_EQ(static_cast<int>(h.Bins->size()), c.Bins) << c.M;
  }
}

TEST(BuildHistogram, BinsEdgesCountsAndTheLargestValueInTheLastBin) {
  const std::vector<double> v{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Histogram h = BuildHistogram(v, 0, 5.5, 0);
  ASSERT_EQ(h.BinCount, 5);  // ⌈log₂ 10 + 1⌉
  ASSERT_TRUE(h.Bins.has_value());
  const double edges[] = {1, 2.8, 4.6, 6.4, 8.2, 10};
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ((*h.Bins)[i].Lo, edges[i]);
    EXPECT_DOUBLE_EQ((*h.Bins)[i].Hi, edges[i + 1]);
    EXPECT_EQ((*h.Bins)[i].Count, 2) << i;
  }
  EXPECT_FALSE(h.Normal.has_value());  // sigma 0: no curve

  Histogram asked = BuildHistogram(v, 3, 5.5, 0);
  ASSERT_EQ(asked.BinCount, 3);
  EXPECT_EQ((*asked.Bins)[0].Count, 3);  // 1, 2, 3
  EXPECT_EQ((*asked.Bins)[1].Count, 3);  // 4 = lo + w opens the second bin
  EXPECT_EQ((*asked.Bins)[2].Count, 4);  // 7 … 10: the largest is not in a bin of its own
}

TEST(BuildHistogram, DegenerateInputs) {
  Histogram none = BuildHistogram({}, 5, 0, 1);
  EXPECT_EQ(none.BinCount, 0);
  EXPECT_FALSE(none.Bins.has_value());
  EXPECT_FALSE(none.Normal.has_value());

  Histogram flat = BuildHistogram(std::vector<double>(4, 7.0), 5, 7, 1);
  EXPECT_EQ(flat.BinCount, 1);
  ASSERT_EQ(flat.Bins->size(), 1u);
  EXPECT_EQ((*flat.Bins)[0].Lo, 6.5);
  EXPECT_EQ((*flat.Bins)[0].Hi, 7.5);
  EXPECT_EQ((*flat.Bins)[0].Count, 4);
  EXPECT_FALSE(flat.Normal.has_value());

  // An absurd request is capped instead of exhausting memory.
  Histogram huge = BuildHistogram(std::vector<double>{0, 1}, INT_MAX, 0.5, 0);
  EXPECT_EQ(huge.BinCount, kMaxHistogramBins);
  EXPECT_EQ((*huge.Bins).back().Count, 1);
}

TEST(BuildHistogram, NormalCurveSpansDataAndThreeSigmas) {
  const std::vector<double> v{4.9, 5.0, 5.1, 5.0};
  Histogram narrow = BuildHistogram(v, 2, 5, 1);
  ASSERT_TRUE(narrow.Normal.has_value());
  ASSERT_EQ(narrow.Normal->size(), 65u);
  EXPECT_DOUBLE_EQ(narrow.Normal->front().X, 2);
  EXPECT_DOUBLE_EQ(narrow.Normal->back().X, 8);
  // At the centre: m·w / (√(2π)·σ) with w = 0.1.
  EXPECT_REL((*narrow.Normal)[32].X, 5, 1e-15);
  EXPECT_REL((*narrow.Normal)[32].Y, 4 * 0.1 / 2.5066282746310002, 1e-12);

  Histogram wide = BuildHistogram(std::vector<double>{0, 10}, 2, 5, 0.1);
  EXPECT_EQ(wide.Normal->front().X, 0);
  EXPECT_EQ(wide.Normal->back().X, 10);
}

}  // namespace
}  // namespace compute
