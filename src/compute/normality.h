// The Anderson–Darling test for callers that already know the mean and the
// sample standard deviation of the values (internal to the module).
#pragma once

#include <span>

#include "compute/types.h"

namespace compute::detail {

// AndersonDarling (overall.h) with the mean and sd of `values` given.
NormalityCheck AndersonDarling(std::span<const double> values, double mean, double sd);

}  // namespace compute::detail
