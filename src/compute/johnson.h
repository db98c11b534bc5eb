// Johnson's system (SU, SB, SL) fitted by the quantile method of Slifker &
// Shapiro (Technometrics 22, 1980) as used for capability by Chou, Polansky
// & Mason ("Transforming non-normal data to normality in statistical process
// control", J. Quality Technology 30, 1998).
//
// For a z > 0 the sample quantiles x₋₃, x₋₁, x₁, x₃ at the probabilities
// Φ(−3z), Φ(−z), Φ(z), Φ(3z) give m = x₃ − x₁, n = x₋₁ − x₋₃, p = x₁ − x₋₁.
// mn/p² > 1 chooses SU, < 1 SB, and within kJohnsonSLTolerance of 1 SL;
// the parameters follow in closed form.
//
// Sample quantiles: the values sorted, x(1) ≤ … ≤ x(N), with the plotting
// positions (i − 0.5)/N (Hazen): the quantile at q is read at position
// h = N·q + 0.5, interpolated linearly between x(⌊h⌋) and x(⌊h⌋ + 1) and
// held at x(1) below 1 and at x(N) above N.
#pragma once

#include <span>

#include "compute/models.h"
#include "util/error.h"

namespace compute {

// The fewest values the Johnson fit takes: at z = 1.25 the outer quantiles
// lie at 0.0088 % and 99.991 %, so small samples give the extremes only.
inline constexpr size_t kMinJohnsonValues = 20;
// |mn/p² − 1| at or below which the SL family is taken.
inline constexpr double kJohnsonSLTolerance = 1e-6;
// The search over z: a grid from 0.25 to 1.25 in steps of 0.05, then steps
// of 0.01 within ±0.04 of the best grid point.
inline constexpr double kJohnsonZMin = 0.25;
inline constexpr double kJohnsonZMax = 1.25;
inline constexpr double kJohnsonCoarseStep = 0.05;
inline constexpr double kJohnsonFineStep = 0.01;

// The sample quantile at q of sorted values (the positions above).
double SampleQuantile(std::span<const double> sorted, double q);

// The fit at one z from sorted values. ErrJohnsonNoFamily when m, n or p is
// not positive, the formulas break down, or the fitted family's support
// (SB: ξ … ξ + λ; SL: beyond ξ) leaves out a value.
util::Result<FittedModel> FitJohnsonAt(std::span<const double> sorted, double z);

// The fit over the z search: among the valid fits the one with the smallest
// Anderson–Darling A² of the values against it (the statistic its p-value is
// then read from). Fails as FitJohnsonAt when no z gives a valid fit, and
// as the fits of fit_ml.h on bad samples (at least kMinJohnsonValues).
util::Result<FittedModel> FitJohnson(std::span<const double> values);

}  // namespace compute
