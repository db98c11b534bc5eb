#include "compute/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace compute::detail {
namespace {

TEST(SortAscending, AgreesWithStdSortOnLongAndShortLists) {
  std::mt19937_64 rng(3);
  std::normal_distribution<double> normal(0, 1e3);
  for (size_t n : {size_t{0}, size_t{1}, size_t{100}, size_t{2047}, size_t{2048}, size_t{50000}}) {
    std::vector<double> v(n);
    for (double& x : v) x = normal(rng);
    if (n > 10) {
      const double specials[] = {0.0, -0.0 + 1e-320, -1e-320, std::numeric_limits<double>::max(),
                                 -std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), 5.0, 5.0};
      std::copy(std::begin(specials), std::end(specials), v.begin());
    }
    std::vector<double> want = v;
    std::sort(want.begin(), want.end());
    sortAscending(v);
    EXPECT_EQ(v, want) << n;
  }
  std::vector<double> same(5000, -2.5);  // every digit shared
  sortAscending(same);
  EXPECT_EQ(same, std::vector<double>(5000, -2.5));
}

}  // namespace
}  // namespace compute::detail
