// Input checks and sample statistics shared by the studies.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>

#include "util/error.h"

namespace msa {

// Tolerance limits of a characteristic. A study without a tolerance
// receives std::nullopt, never zeros.
struct Tolerance {
  double USL = 0;
  double LSL = 0;
};

// Mean and sample standard deviation (divisor n − 1) of a list.
struct MeanSD {
  double Mean = 0;
  double Sd = 0;
};

// When the largest and smallest value are equal the mean is that value
// exactly and sd = 0 (no rounding noise from the sum). Otherwise mean =
// sum / n and sd = √(Σ(x − mean)² / (n − 1)). Needs at least 2 values for a
// meaningful sd; an empty list gives {0, 0}. May give infinities on overflow:
// callers pass their results through checkFinite.
MeanSD ComputeMeanSD(std::span<const double> values);

// Arithmetic mean with the same exact-value rule as meanSD: a list of equal
// values has that value as its mean. An empty list gives 0.
double MeanOf(std::span<const double> values);

// No tolerance passes. A USL or LSL that is NaN or infinite → ErrNotFinite;
// USL ≤ LSL → ErrTolerance.
util::Status ValidTol(const std::optional<Tolerance>& tol);

// ErrOverflow when any listed value, or any present optional value, is NaN or
// infinite. Used on the figures of a finished study.
util::Status CheckFinite(std::initializer_list<double> values,
                         std::initializer_list<std::optional<double>> optionals = {});

// True when every value is finite.
bool AllFinite(std::span<const double> values);

}  // namespace msa
