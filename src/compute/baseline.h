// Fixed control limits. A baseline freezes the centre lines, σ̂ and limits
// of a stable stretch of a chart's data (Phase I); later data is judged
// against those figures instead of limits recalculated from itself
// (Phase II, see ChartInput::Fixed in analysis.h).
//
// Pure functions over the request's data; the figures come from the same
// chart code as every Phase I computation (analysis.h), so a baseline of
// the first k points without exclusions has exactly the limits a Phase I
// computation of those k points gives.
#pragma once

#include <cstdint>
#include <span>

#include "compute/analysis.h"
#include "compute/types.h"
#include "util/error.h"

namespace compute {

// The fewest points a baseline is made of, whatever the chart.
inline constexpr int kMinBaselinePoints = 2;

// The number of points of the chart's data: values of X-MR, subgroups of
// the subgroup charts, samples of the attribute charts.
size_t ChartPoints(const ChartInput& in);

// The figures of the chart computed without the excluded points (positions
// in the chart's points, from 0). On X-MR the moving ranges next to an
// excluded value are left out as well, so the excluded value weighs on
// neither x̄ nor MR̄. Attribute charts keep p̄ ("P", "NP"), ū or c̄ in CL and
// no σ̂ or limits: those depend on each sample's size.
// Errors, in order: a position outside the points → ErrExcludedIndex; one
// given twice → ErrExcludedRepeated; fewer than kMinBaselinePoints points
// left (on X-MR: or no moving range left) → ErrBaselineTooFew; then the
// chart's own error, unchanged.
util::Result<FrozenLimits> FreezeLimits(const ChartInput& in, std::span<const int64_t> excluded);

// Sets the centre lines and limits of both charts of `r` to the frozen ones
// and marks anew the points beyond them. The figures of the data (σ̂,
// capability, histogram) are left as they are.
void ApplyFrozenLimits(Result& r, const FrozenLimits& fixed);

}  // namespace compute
