// Relative comparison of computed figures with independently derived ones.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#define EXPECT_REL(actual, expected, rel) \
  EXPECT_NEAR((actual), (expected), (rel)*std::fabs(static_cast<double>(expected))) << #actual

// Reference figures are computed to 50 digits from the same double inputs;
// careful double arithmetic stays well inside this.
inline constexpr double kRel = 1e-11;
