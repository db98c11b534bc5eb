#include "msa/student.h"

#include <gtest/gtest.h>

#include "msa/reference_study.h"

namespace msa {
namespace {

// Upper 97.5 % quantiles from an independent high-precision evaluation.
TEST(TQuantile, UpperQuantiles) {
  struct Case {
    double Nu, Want;
  } cases[] = {
      {1, 12.706204736174705},  {2, 4.3026527297494639},  {9, 2.2621571627982055},
      {14, 2.1447866879178038}, {24, 2.0638985616280258}, {58, 2.0017174841452361},
  };
  for (const auto& c : cases) EXPECT_REL(TQuantile(c.Nu, 0.975), c.Want, 1e-9) << c.Nu;
}

TEST(TCDF, SymmetricAroundZero) {
  EXPECT_DOUBLE_EQ(TCDF(5, 0), 0.5);
  for (double t : {0.3, 1.7, 25.0}) EXPECT_NEAR(TCDF(7, -t), 1 - TCDF(7, t), 1e-14) << t;
  EXPECT_NEAR(TCDF(9, 2.2621571627982055), 0.975, 1e-12);
}

TEST(Betai, KnownValuesAndBounds) {
  struct Case {
    double A, B, X, Want;
  } cases[] = {
      {2, 3, -0.5, 0},
      {2, 3, 0, 0},
      {2, 3, 1, 1},
      {2, 3, 1.5, 1},
      {1, 1, 0.3, 0.3},                                   // uniform
      {2, 3, 0.4, 0.5248},                                // continued fraction in a, b
      {2, 3, 0.9, 0.9963},                                // the mirrored branch
      {0.5, 0.5, 0.3, 0.369010119565545382755430558779},  // arcsine law
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Betai(c.A, c.B, c.X), c.Want, 1e-13) << c.A << " " << c.B << " " << c.X;
  }
}

}  // namespace
}  // namespace msa
