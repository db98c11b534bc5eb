#include "compute/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace compute::detail {
namespace {

std::vector<double> Sorted(const std::vector<double>& v) {
  SortedValues s(v);
  std::vector<double> out;
  for (size_t i = 0; i < s.Size(); ++i) out.push_back(s[i]);
  return out;
}

TEST(SortedValues, AgreesWithStdSortOnLongAndShortLists) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::mt19937_64 rng(3);
  std::normal_distribution<double> normal(0, 1e3);
  for (size_t n : {size_t{0}, size_t{1}, size_t{100}, size_t{2047}, size_t{2048}, size_t{50000}}) {
    std::vector<double> v(n);
    for (double& x : v) x = normal(rng);
    if (n > 10) {
      const double specials[] = {0.0, 1e-320, -1e-320, kMax, -kMax, kInf, -kInf, 5.0, 5.0};
      std::copy(std::begin(specials), std::end(specials), v.begin());
    }
    std::vector<double> want = v;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Sorted(v), want) << n;
  }
  // Every key sharing its leading digits (the passes are skipped).
  std::vector<double> narrow;
  for (int i = 0; i < 5000; ++i) narrow.push_back(74 + ((i * 7919) % 5003) * 1e-6);
  std::vector<double> want = narrow;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Sorted(narrow), want);
  EXPECT_EQ(Sorted(std::vector<double>(5000, -2.5)), std::vector<double>(5000, -2.5));
}

}  // namespace
}  // namespace compute::detail
