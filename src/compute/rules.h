// Run rules: non-random patterns in the points of a control chart under the
// rule sets "GOST" (default), "NELSON" and "WE". The out-of-limits test is
// not a rule here; the charts do it themselves.
//
// Pure functions; each scan is one pass over the points.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "compute/types.h"

namespace compute {

// The rules of the selected set that fired on `points`, one RuleHit per rule
// in the set's fixed order; empty when none fired. `set` is compared exactly:
// "WE" and "NELSON" select those sets, any other text selects GOST. `cl` is
// the centre line; `sigma` the zone width (one sigma of the plotted
// statistic): the zone rules run only when sigma > 0.
std::vector<RuleHit> DetectRules(std::span<const double> points, std::string_view set, double cl, double sigma);

// Positions where at least n consecutive points lie on the same side of cl
// (a point on cl belongs to no side and breaks the run).
std::vector<int> RunsSameSide(std::span<const double> points, int n, double cl);

// Positions completing a strictly rising or strictly falling chain of at
// least n points (equal neighbours break the chain).
std::vector<int> MonotonicRuns(std::span<const double> points, int n);

// Positions completing at least n points that go alternately up and down.
std::vector<int> AlternatingRuns(std::span<const double> points, int n);

// Positions i (from n − 1 on) whose window i−n+1 … i holds at least k points
// at multiple·sigma or more above cl, or at least k as far below it
// (boundary included). No positions for n ≤ 0.
std::vector<int> KOfNBeyond(std::span<const double> points, int k, int n, double cl, double sigma, double multiple);

}  // namespace compute
