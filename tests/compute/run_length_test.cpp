#include "compute/run_length.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "compute/errors.h"
#include "compute/rule_set_run_lengths.h"

namespace compute {
namespace {

// Published figures, to the digits published (Champ and Woodall 1987 for
// WE in control; the CUSUM tables of Brook and Evans' chain; Lucas and
// Saccucci 1990 for the asymptotic EWMA), and the program's own starts.
struct KnownARL {
  std::string What;
  std::function<util::Result<double>()> Arl;
  double Expected;
  double Tolerance;  // half a unit in the last published digit
};

TEST(RunLength, PublishedFigures) {
  const KnownARL cases[] = {
      {"WE in control", [] { return WesternElectricARL(0); }, 91.75, 0.005},
      {"WE at 1σ, windows judged once full", [] { return WesternElectricARL(1); }, 9.28, 0.005},
      {"CUSUM k 0,5 h 4 in control", [] { return CusumARL(0.5, 4, 0); }, 167.7, 0.05},
      {"CUSUM k 0,5 h 4 at 1σ", [] { return CusumARL(0.5, 4, 1); }, 8.38, 0.005},
      {"CUSUM k 0,5 h 5 in control", [] { return CusumARL(0.5, 5, 0); }, 465.4, 0.05},
      {"CUSUM k 0,5 h 5 at 1σ", [] { return CusumARL(0.5, 5, 1); }, 10.38, 0.005},
      {"EWMA λ 0,2 L 2,962 asymptotic in control", [] { return EwmaAsymptoticARL(0.2, 2.962, 0); }, 500, 0.5},
      {"EWMA λ 0,2 L 2,962 asymptotic at 1σ", [] { return EwmaAsymptoticARL(0.2, 2.962, 1); }, 10.5, 0.05},
      {"EWMA λ 0,1 L 2,814 asymptotic in control", [] { return EwmaAsymptoticARL(0.1, 2.814, 0); }, 500, 0.5},
      {"EWMA λ 0,05 L 2,615 asymptotic at 1σ", [] { return EwmaAsymptoticARL(0.05, 2.615, 1); }, 11.4, 0.05},
  };
  for (const KnownARL& c : cases) {
    util::Result<double> r = c.Arl();
    ASSERT_TRUE(r.ok()) << c.What << ": " << r.error().message();
    EXPECT_NEAR(*r, c.Expected, c.Tolerance) << c.What;
  }
}

// λ = 1 makes the EWMA a Shewhart chart with limits ±L from the first point:
// ARL = 1 / P(|x| > L), whichever limits are modelled.
TEST(RunLength, EwmaWithFullWeightIsTheShewhartChart) {
  for (double shift : {0.0, 1.0, -2.5}) {
    const double beyond = 0.5 * std::erfc((3 - shift) / std::sqrt(2.0)) + 0.5 * std::erfc((3 + shift) / std::sqrt(2.0));
    EXPECT_NEAR(*EwmaARL(1, 3, shift), 1 / beyond, 1e-9 / beyond) << shift;
    EXPECT_NEAR(*EwmaAsymptoticARL(1, 3, shift), 1 / beyond, 1e-9 / beyond) << shift;
  }
}

// The limits the program draws are narrower at the start: fewer points to a
// signal than with the asymptotic limits, most of all after a shift.
TEST(RunLength, DrawnEwmaLimitsSignalSoonerThanAsymptoticOnes) {
  EXPECT_NEAR(*EwmaARL(0.2, 2.962, 0), 494.39, 0.01);
  EXPECT_NEAR(*EwmaARL(0.2, 2.962, 1), 9.554, 0.001);
  EXPECT_LT(*EwmaARL(0.05, 2.615, 0), *EwmaAsymptoticARL(0.05, 2.615, 0));
}

// Shifts up and down cost the same for these symmetric detectors.
TEST(RunLength, SymmetricInTheShift) {
  EXPECT_NEAR(*WesternElectricARL(-1), *WesternElectricARL(1), 1e-9);
  EXPECT_NEAR(*CusumARL(0.25, 3, -0.7), *CusumARL(0.25, 3, 0.7), 1e-9);
  EXPECT_NEAR(*EwmaARL(0.3, 2.5, -1.5), *EwmaARL(0.3, 2.5, 1.5), 1e-9);
}

TEST(RunLength, BadArgumentsAreRefusedWithTheirText) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Bad {
    std::string What;
    std::function<util::Result<double>()> Arl;
    const util::ErrorClass& Error;
  };
  const Bad cases[] = {
      {"WE NaN shift", [&] { return WesternElectricARL(kNaN); }, ErrNotFiniteIn},
      {"WE shift 11", [] { return WesternElectricARL(11); }, ErrARLShift},
      {"CUSUM infinite h", [] { return CusumARL(0.5, INFINITY, 0); }, ErrNotFiniteIn},
      {"CUSUM k < 0", [] { return CusumARL(-0.1, 5, 0); }, ErrCUSUMARLParams},
      {"CUSUM k > 3", [] { return CusumARL(3.5, 5, 0); }, ErrCUSUMARLParams},
      {"CUSUM h 0", [] { return CusumARL(0.5, 0, 0); }, ErrCUSUMARLParams},
      {"CUSUM h > 10", [] { return CusumARL(0.5, 10.5, 0); }, ErrCUSUMARLParams},
      {"CUSUM shift −11", [] { return CusumARL(0.5, 5, -11); }, ErrARLShift},
      {"CUSUM no alarm in 10⁹ points", [] { return CusumARL(2, 8, 0); }, ErrARLTooLarge},
      {"EWMA λ below 0,05", [] { return EwmaARL(0.04, 3, 0); }, ErrEWMAARLParams},
      {"EWMA λ above 1", [] { return EwmaARL(1.01, 3, 0); }, ErrEWMAARLParams},
      {"EWMA L 0", [] { return EwmaAsymptoticARL(0.2, 0, 0); }, ErrEWMAARLParams},
      {"EWMA L above 5", [] { return EwmaARL(0.2, 5.5, 0); }, ErrEWMAARLParams},
      {"EWMA NaN λ", [&] { return EwmaARL(kNaN, 3, 0); }, ErrNotFiniteIn},
  };
  for (const Bad& c : cases) {
    util::Result<double> r = c.Arl();
    ASSERT_FALSE(r.ok()) << c.What;
    EXPECT_TRUE(r.error().Is(c.Error)) << c.What << ": " << r.error().message();
  }
  EXPECT_EQ(CusumARL(0.5, 0, 0).error().message(), "compute: ARL CUSUM — требуется 0 ≤ k ≤ 3 и 0 < h ≤ 10");
}

TEST(RuleSetRunLengths, ExactWESimulatedGOSTAndNELSON) {
  auto we = RuleSetRunLengthsOf("WE");
  ASSERT_TRUE(we.ok());
  EXPECT_NEAR(we->ARL0, 91.75, 0.005);
  EXPECT_EQ(we->Runs, 0);
  EXPECT_EQ(we->ARL0StdError, 0);
  // The simulated figures: at least 10⁶ runs, within a few standard errors
  // of the figures known for these sets.
  for (auto [set, arl0, arl1] : {std::tuple{"GOST", 93.5, 12.2}, std::tuple{"NELSON", 73.5, 9.7}}) {
    auto r = RuleSetRunLengthsOf(set);
    ASSERT_TRUE(r.ok()) << set;
    EXPECT_GE(r->Runs, 1000000) << set;
    EXPECT_GT(r->ARL0StdError, 0) << set;
    EXPECT_NEAR(r->ARL0, arl0, 1.0) << set;
    EXPECT_NEAR(r->ARL1, arl1, 0.2) << set;
  }
  EXPECT_TRUE(RuleSetRunLengthsOf("nelson").error().Is(ErrUnknownRuleSet));
}

}  // namespace
}  // namespace compute
