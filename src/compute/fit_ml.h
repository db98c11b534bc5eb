// Maximum-likelihood fits of the two-parameter and one-parameter models
// (models.h) to a sample, and the checks every fit makes first.
//
// Pure functions of the values (any order); each fails with a fixed error
// of errors.h: fewer than kMinFitValues values (ErrFitTooFew), a
// non-finite value (ErrFitNotFinite), all values equal (ErrFitNoSpread), a
// value outside the model's support (ErrFitNonPositive, ErrFitNegative) or
// an estimate that does not converge (ErrFitDiverged).
#pragma once

#include <cstddef>
#include <span>

#include "compute/models.h"
#include "util/error.h"

namespace compute {

// The fewest values any model is fitted to: the Anderson–Darling p-value
// formulas are given for n ≥ 8, and the normality test of the charts starts
// there too.
inline constexpr size_t kMinFitValues = 8;

enum class Support { Real, NonNegative, Positive };

// The common checks: at least `minimum` values, all finite, not all equal,
// all inside the support.
util::Status CheckFitSample(std::span<const double> values, Support support, size_t minimum = kMinFitValues);

// Normal: the mean and the sample standard deviation (divisor n − 1), as the
// charts' overall indices use them.
util::Result<FittedModel> FitNormal(std::span<const double> values);

// Lognormal: mu and sigma of ln x, sigma with divisor n (the ML estimate).
util::Result<FittedModel> FitLognormal(std::span<const double> values);

// Two-parameter Weibull: the shape k solves
//   Σ x^k ln x / Σ x^k − 1/k − mean(ln x) = 0
// (Cohen 1965) by Newton steps kept inside a bracket; scale = (Σ x^k / n)^(1/k).
util::Result<FittedModel> FitWeibull(std::span<const double> values);

// Folded normal (Leone, Nelson & Nottingham 1961): at every stationary point
// of the likelihood σ² = mean(x²) − μ², so the log-likelihood is maximised
// along that curve over μ ∈ [0, √mean(x²)) by Brent's method. Zero values
// are allowed.
util::Result<FittedModel> FitFoldedNormal(std::span<const double> values);

// Rayleigh: sigma² = Σ x² / (2n).
util::Result<FittedModel> FitRayleigh(std::span<const double> values);

}  // namespace compute
