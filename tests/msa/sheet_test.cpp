#include "msa/sheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "msa/errors.h"
#include "msa/reference_study.h"

namespace msa {
namespace {

using msa_test::ReferenceStudy;

StudyData Filled(int p, int o, int r, double v = 1.0) {
  return StudyData(p, std::vector<std::vector<double>>(o, std::vector<double>(r, v)));
}

TEST(Dims, AcceptsSupportedShapes) {
  for (auto [p, o, r] : {std::tuple{10, 3, 3}, {2, 2, 2}, {5, 3, 2}}) {
    auto d = StudyDims(Filled(p, o, r));
    ASSERT_TRUE(d.ok()) << p << "×" << o << "×" << r;
    EXPECT_EQ(d->Parts, p);
    EXPECT_EQ(d->Operators, o);
    EXPECT_EQ(d->Trials, r);
  }
}

TEST(Dims, RefusesOutOfRangeAndRaggedStudies) {
  StudyData fewerOps = Filled(3, 3, 2);
  fewerOps[2].pop_back();
  StudyData moreOps = Filled(3, 2, 2);
  moreOps[1].push_back({1, 1});
  StudyData shortCell = Filled(3, 3, 3);
  shortCell[1][2].pop_back();
  StudyData shortFirstPart = Filled(3, 3, 3);
  shortFirstPart[0][1].pop_back();
  struct Case {
    const char* Name;
    StudyData Data;
    const util::ErrorClass& Want;
  } cases[] = {
      {"no parts", {}, ErrDims},
      {"1 part", Filled(1, 3, 3), ErrDims},
      {"11 parts", Filled(11, 3, 3), ErrDims},
      {"1 operator", Filled(5, 1, 3), ErrDims},
      {"4 operators", Filled(5, 4, 3), ErrDims},
      {"1 trial", Filled(5, 3, 1), ErrDims},
      {"4 trials", Filled(5, 3, 4), ErrDims},
      {"part with 2 of 3 operators", fewerOps, ErrRagged},
      {"part with 3 of 2 operators", moreOps, ErrRagged},
      {"cell with 2 of 3 trials", shortCell, ErrRagged},
      {"first part's second operator short", shortFirstPart, ErrRagged},
  };
  for (const auto& c : cases) {
    auto d = StudyDims(c.Data);
    ASSERT_FALSE(d.ok()) << c.Name;
    EXPECT_TRUE(d.error().Is(c.Want)) << c.Name << ": " << d.error().message();
    // The sheet refuses the same way.
    auto s = BuildSheet(c.Data);
    ASSERT_FALSE(s.ok()) << c.Name;
    EXPECT_TRUE(s.error().Is(c.Want)) << c.Name;
  }
}

// Expected figures from an independent high-precision evaluation of the
// reference study; the printed method gives R̿ 0.3417, X̿diff 0.4446,
// Rp 3.511, appraiser averages 0.1903 / 0.0683 / −0.2543.
TEST(BuildSheet, ReferenceStudy) {
  auto s = BuildSheet(ReferenceStudy());
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(s->Parts, 10);
  EXPECT_EQ(s->Operators, 3);
  EXPECT_EQ(s->Trials, 3);
  EXPECT_REL(s->RBarBar, 0.34166666666666667, 1e-12);
  EXPECT_REL(s->XBarBar, 0.0014444444444444444, 1e-9);
  EXPECT_REL(s->XDiff, 0.44466666666666667, 1e-12);
  EXPECT_REL(s->Rp, 3.5111111111111111, 1e-12);
  EXPECT_DOUBLE_EQ(s->D4, 2.574);
  EXPECT_DOUBLE_EQ(s->A2, 1.023);
  EXPECT_REL(s->UCLR, 0.87945, 1e-12);
  EXPECT_REL(s->UCLX, 0.35096944444444444, 1e-12);
  EXPECT_REL(s->LCLX, -0.34808055555555556, 1e-12);
  // Appraiser B on part 4: 0.01, 1.03, 0.20 → range 1.02 > 0.879.
  EXPECT_THAT(s->OutOfCtl, ::testing::ElementsAre(CellPos{3, 1}));
  EXPECT_EQ(s->PartsOutsideX, 7);
  EXPECT_DOUBLE_EQ(s->K1, 0.5908);
  EXPECT_DOUBLE_EQ(s->K2, 0.5231);
  EXPECT_DOUBLE_EQ(s->K3, 0.3146);

  ASSERT_EQ(s->Ops.size(), 3u);
  const double means[] = {0.19033333333333333, 0.068333333333333333, -0.25433333333333333};
  const double rangeAvgs[] = {0.184, 0.513, 0.328};
  const char* labels[] = {"A", "B", "C"};
  for (int j = 0; j < 3; ++j) {
    const OperatorBlock& b = s->Ops[j];
    EXPECT_EQ(b.Index, j);
    EXPECT_EQ(b.Label, labels[j]);
    ASSERT_EQ(b.Trials.size(), 3u);
    ASSERT_EQ(b.Trials[0].size(), 10u);
    ASSERT_EQ(b.Means.size(), 10u);
    ASSERT_EQ(b.Ranges.size(), 10u);
    EXPECT_REL(b.Mean, means[j], 1e-12);
    EXPECT_REL(b.RangeAvg, rangeAvgs[j], 1e-12);
  }
  // Trials are [trial][part]: appraiser B, trial 3, part 1 is 0.07.
  EXPECT_EQ(s->Ops[1].Trials[2][0], 0.07);
  EXPECT_REL(s->Ops[1].Means[3], (0.01 + 1.03 + 0.20) / 3, 1e-12);
  EXPECT_REL(s->Ops[1].Ranges[3], 1.02, 1e-12);
  ASSERT_EQ(s->PartMeans.size(), 10u);
  // Part 1: all nine values.
  EXPECT_REL(s->PartMeans[0], (0.29 + 0.41 + 0.64 + 0.08 + 0.25 + 0.07 + 0.04 - 0.11 - 0.15) / 9, 1e-12);
  // Part 1 ranges: A 0.35, B 0.18, C 0.19.
  EXPECT_REL(s->PartRanges[0], (0.35 + 0.18 + 0.19) / 3, 1e-12);
}

TEST(BuildSheet, TwoTrialsUseFactorsOfN2) {
  StudyData d = Filled(2, 2, 2);
  d[0] = {{1, 2}, {1, 1}};
  d[1] = {{5, 5}, {5, 5}};
  auto s = BuildSheet(d);
  ASSERT_TRUE(s.ok());
  EXPECT_DOUBLE_EQ(s->D4, 3.267);
  EXPECT_DOUBLE_EQ(s->A2, 1.88);
  EXPECT_DOUBLE_EQ(s->RBarBar, 0.25);
  EXPECT_DOUBLE_EQ(s->UCLR, 3.267 * 0.25);
  EXPECT_THAT(s->OutOfCtl, ::testing::ElementsAre(CellPos{0, 0}));
  EXPECT_DOUBLE_EQ(s->K1, 0.8862);
  EXPECT_DOUBLE_EQ(s->K2, 0.7071);
  EXPECT_DOUBLE_EQ(s->K3, 0.7071);
}

TEST(BuildSheet, RefusesNonFiniteAndOverflow) {
  StudyData nan = Filled(3, 2, 2);
  nan[2][1][1] = std::numeric_limits<double>::quiet_NaN();
  auto s = BuildSheet(nan);
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().Is(ErrNotFinite));

  StudyData inf = Filled(3, 2, 2);
  inf[0][0][0] = -std::numeric_limits<double>::infinity();
  s = BuildSheet(inf);
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().Is(ErrNotFinite));

  // Finite values whose range is beyond the doubles.
  StudyData huge = Filled(3, 2, 2);
  huge[1][0] = {1e308, -1e308};
  s = BuildSheet(huge);
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().Is(ErrOverflow));
}

TEST(OperatorLabel, NamesLettersAndNumbers) {
  const std::vector<std::string> names = {"  Иванов ", " \t ", ""};
  struct Case {
    int I;
    const char* Want;
  } cases[] = {{0, "Иванов"}, {1, "B"}, {2, "C"}, {3, "D"}, {25, "Z"}, {26, "#27"}};
  for (const auto& c : cases) EXPECT_EQ(OperatorLabel(names, c.I), c.Want) << c.I;
  EXPECT_EQ(OperatorLabel({}, 0), "A");
}

}  // namespace
}  // namespace msa
