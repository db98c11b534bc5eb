// Ascending sort of many doubles in linear time (internal to the module): the
// normality test sorts every individual value of a chart, up to millions.
#pragma once

#include <vector>

namespace compute::detail {

// Sorts v ascending, as std::sort with operator< would (the order of −0 and
// +0 aside). v must hold no NaN. Large lists go through an LSD radix sort
// on the order-preserving bit patterns; small ones through std::sort.
void sortAscending(std::vector<double>& v);

}  // namespace compute::detail
