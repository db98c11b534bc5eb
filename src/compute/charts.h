// The four Shewhart charts for measured characteristics: X-MR, X̄-R, X̄-S and
// Me-R. Each validates its input, computes the points, centre lines, σ̂ and
// limits of both charts, Cp and Cpk from σ̂, the status (graded 1.67 / 1.33 /
// 1.00), the positions beyond the limits, and ends with fillOverall
// (overall.h) over all individual values. Histogram and rule hits stay empty:
// the callers fill them.
//
// Pure functions; they read only their arguments and the constant tables.
// Values are not tested for NaN or Inf; infinities or NaN in the capability
// members are the documented special values (see fillOverall).
#pragma once

#include <span>
#include <vector>

#include "compute/types.h"
#include "util/error.h"

namespace compute {

// Subgroups in time order, each a list of values.
using Subgroups = std::vector<std::vector<double>>;

// Individuals and moving ranges. Fewer than 2 values → ErrTooFewValues.
util::Result<Result> ComputeXMR(std::span<const double> values, const Tolerances& tol);

// Means and ranges. No subgroups → ErrEmptyInput; a first subgroup of size
// outside 2 … 10, or any subgroup of another size → ErrUnsupportedN.
util::Result<Result> ComputeXR(const Subgroups& subgroups, const Tolerances& tol);

// Means and standard deviations. No subgroups → ErrEmptyInput; size outside
// 2 … 25 or unequal sizes → ErrUnsupportedNXS.
util::Result<Result> ComputeXS(const Subgroups& subgroups, const Tolerances& tol);

// Medians and ranges. Errors as ComputeXR.
util::Result<Result> ComputeMeR(const Subgroups& subgroups, const Tolerances& tol);

// The median of the values (mean of the two middle ones for an even count);
// the argument is not reordered. NaN for an empty list.
double Median(std::span<const double> values);

}  // namespace compute
