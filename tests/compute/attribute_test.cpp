#include "compute/attribute.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "compute/errors.h"
#include "near.h"

namespace compute {
namespace {

using Counts = std::vector<std::int64_t>;

TEST(ComputeP, TextbookOrangeJuiceCans) {
  // 30 samples of 50 cans; printed p̄ = 0.2313, UCL = 0.4102, LCL = 0.0524,
  // samples 15 and 23 beyond.
  const Counts d{12, 15, 8, 10, 4,  7,  16, 9,  14, 10, 5,  6, 17, 12, 22,
                 8,  10, 5, 13, 11, 20, 18, 24, 15, 9,  12, 7, 13, 9,  6};
  util::Result<AttributeResult> r = ComputeP(d, Counts(30, 50));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->ChartType, "P");
  EXPECT_NEAR(r->CL, 0.2313, 0.00005);
  EXPECT_NEAR(r->UCL[0], 0.4102, 0.00005);
  ASSERT_TRUE(r->LCL[0].has_value());
  EXPECT_NEAR(*r->LCL[0], 0.0524, 0.00005);
  EXPECT_REL(r->CL, 0.23133333333333333, 1e-15);
  EXPECT_REL(r->UCL[29], 0.41023911859473845, 1e-14);
  EXPECT_REL(*r->LCL[29], 0.052427548071928217, 1e-13);
  EXPECT_EQ(r->CapabilityP, r->CL);
  EXPECT_EQ(r->Points[14], 0.44);
  EXPECT_EQ(r->OutOfLimits, (std::vector<int>{14, 22}));
  EXPECT_EQ(r->AdequacyMsg, "");
  EXPECT_TRUE(r->RuleHits.empty());
}

TEST(ComputeC, TextbookCircuitBoards) {
  // 26 boards; printed c̄ = 19.85, UCL = 33.22, LCL = 6.48 (from the rounded
  // c̄), samples 6 and 20 beyond.
  const Counts c{21, 24, 16, 12, 15, 5, 28, 20, 31, 25, 20, 24, 16, 19, 10, 17, 13, 22, 18, 39, 30, 24, 16, 19, 17, 15};
  util::Result<AttributeResult> r = ComputeC(c);
  ASSERT_TRUE(r.ok());
  EXPECT_NEAR(r->CL, 19.85, 0.005);
  EXPECT_NEAR(r->UCL[0], 33.22, 0.011);
  EXPECT_NEAR(*r->LCL[0], 6.48, 0.005);
  EXPECT_REL(r->CL, 19.846153846153846, 1e-15);
  EXPECT_REL(r->UCL[25], 33.210860525141777, 1e-14);
  EXPECT_REL(*r->LCL[25], 6.481447167165915, 1e-14);
  EXPECT_EQ(r->OutOfLimits, (std::vector<int>{5, 19}));
  EXPECT_EQ(r->AdequacyMsg, "");
}

TEST(ComputeNPAndU, CentreLinesAndLimits) {
  util::Result<AttributeResult> np = ComputeNP(Counts{3, 5, 2, 8}, 20);
  ASSERT_TRUE(np.ok());
  EXPECT_EQ(np->ChartType, "NP");
  EXPECT_REL(np->CapabilityP, 0.225, 1e-15);
  EXPECT_REL(np->CL, 4.5, 1e-15);
  EXPECT_REL(np->UCL[3], 10.10245481909493, 1e-14);
  EXPECT_FALSE(np->LCL[0].has_value());
  EXPECT_EQ(np->Points, (std::vector<double>{3, 5, 2, 8}));

  // A unit may carry several nonconformities: counts above sizes are fine.
  util::Result<AttributeResult> u = ComputeU(Counts{7, 3, 12}, Counts{2, 2, 5});
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->ChartType, "U");
  EXPECT_REL(u->CL, 2.4444444444444444, 1e-15);
  EXPECT_REL(u->UCL[0], 5.7610692347998443, 1e-14);
  EXPECT_REL(u->UCL[2], 4.5420621407847475, 1e-14);
  EXPECT_FALSE(u->LCL[0].has_value());
  ASSERT_TRUE(u->LCL[2].has_value());
  EXPECT_REL(*u->LCL[2], 0.34682674810414135, 1e-13);
  EXPECT_EQ(u->Points[0], 3.5);
  EXPECT_TRUE(u->OutOfLimits.empty());
}

TEST(AttributeCharts, EdgeCases) {
  util::Result<AttributeResult> zero = ComputeP(Counts{0, 0, 0}, Counts{10, 10, 10});
  ASSERT_TRUE(zero.ok());
  EXPECT_EQ(zero->CL, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(zero->UCL[i], 0);
    ASSERT_TRUE(zero->LCL[i].has_value());  // a limit of 0 is present
    EXPECT_EQ(*zero->LCL[i], 0);
  }
  EXPECT_TRUE(zero->OutOfLimits.empty());

  util::Result<AttributeResult> varying = ComputeP(Counts{1, 2}, Counts{50, 100});
  ASSERT_TRUE(varying.ok());
  EXPECT_DOUBLE_EQ(varying->CL, 0.02);
  EXPECT_NE(varying->UCL[0], varying->UCL[1]);
  EXPECT_FALSE(varying->LCL[0].has_value());
  EXPECT_FALSE(varying->LCL[1].has_value());

  util::Result<AttributeResult> low = ComputeC(Counts{2, 3});
  ASSERT_TRUE(low.ok());
  EXPECT_EQ(low->AdequacyMsg,
            "c̄ < 5: нормальная аппроксимация Пуассона неадекватна — границы 3σ условны (NIST §6.3.3.1).");
  EXPECT_FALSE(low->LCL[0].has_value());
  EXPECT_FALSE(low->LCL[1].has_value());
  EXPECT_EQ(ComputeC(Counts{4, 6})->AdequacyMsg, "");  // c̄ = 5 exactly

  util::Result<AttributeResult> c = ComputeC(Counts{20, 20, 20, 40});
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->CL, 25);
  EXPECT_EQ(c->UCL, (std::vector<double>(4, 40)));
  EXPECT_EQ(c->LCL, (std::vector<std::optional<double>>(4, 10.0)));
  EXPECT_TRUE(c->OutOfLimits.empty());  // 40 on the limit is inside

  // Counts far beyond 2^53 sum exactly and do not overflow.
  const std::int64_t big = INT64_MAX;
  util::Result<AttributeResult> huge = ComputeC(Counts{big, big, big});
  ASSERT_TRUE(huge.ok());
  EXPECT_EQ(huge->CL, static_cast<double>(big));
}

TEST(AttributeCharts, ValidationOrder) {
  using ChartFn = std::function<util::Result<AttributeResult>()>;
  struct Case {
    const char* Name;
    ChartFn Chart;
    const util::ErrorClass* Want;
  } cases[] = {
      {"P one sample", [] { return ComputeP(Counts{1}, Counts{5}); }, &ErrAttrTooFew},
      {"NP one sample", [] { return ComputeNP(Counts{1}, 0); }, &ErrAttrTooFew},
      {"C one sample", [] { return ComputeC(Counts{-1}); }, &ErrAttrTooFew},
      {"U no samples", [] { return ComputeU(Counts{}, Counts{}); }, &ErrAttrTooFew},
      {"P negative before sizes",
       [] {
         return ComputeP(Counts{1, -1}, Counts{});
       },
       &ErrAttrNegative},
      {"NP negative before n",
       [] {
         return ComputeNP(Counts{-1, 1}, 0);
       },
       &ErrAttrNegative},
      {"C negative",
       [] {
         return ComputeC(Counts{3, -2});
       },
       &ErrAttrNegative},
      {"P without sizes",
       [] {
         return ComputeP(Counts{1, 2}, Counts{});
       },
       &ErrAttrSizes},
      {"U fewer sizes",
       [] {
         return ComputeU(Counts{1, 2}, Counts{5});
       },
       &ErrAttrSizes},
      {"P size 0",
       [] {
         return ComputeP(Counts{1, 2}, Counts{5, 0});
       },
       &ErrAttrSizes},
      {"U negative size",
       [] {
         return ComputeU(Counts{1, 2}, Counts{5, -5});
       },
       &ErrAttrSizes},
      {"P count above size",
       [] {
         return ComputeP(Counts{6, 1}, Counts{5, 5});
       },
       &ErrAttrOverCount},
      {"P size tested first",
       [] {
         return ComputeP(Counts{6, 1}, Counts{0, 5});
       },
       &ErrAttrSizes},
      {"P first faulty sample decides",
       [] {
         return ComputeP(Counts{6, 1}, Counts{5, 0});
       },
       &ErrAttrOverCount},
      {"NP n = 0",
       [] {
         return ComputeNP(Counts{1, 2}, 0);
       },
       &ErrAttrSizes},
      {"NP count above n",
       [] {
         return ComputeNP(Counts{11, 2}, 10);
       },
       &ErrAttrOverCount},
  };
  for (const Case& c : cases) {
    util::Result<AttributeResult> r = c.Chart();
    ASSERT_FALSE(r.ok()) << c.Name;
    EXPECT_TRUE(r.error().Is(*c.Want)) << c.Name << ": " << r.error().message();
  }
  EXPECT_EQ(ComputeC(Counts{1}).error().message(), "compute: нужно не менее 2 выборок");
  EXPECT_EQ(ComputeC(Counts{1, -1}).error().message(), "compute: счётчики должны быть неотрицательными");
  EXPECT_EQ(ComputeP(Counts{1, 1}, Counts{}).error().message(),
            "compute: число выборок и число объёмов должны совпадать, объёмы ≥ 1");
  EXPECT_EQ(ComputeNP(Counts{11, 1}, 10).error().message(),
            "compute: число несоответствующих не может превышать объём выборки");
}

}  // namespace
}  // namespace compute
