// The Box–Cox transformation with λ by maximum likelihood (Box & Cox, "An
// analysis of transformations", JRSS B 26, 1964): λ maximises the profile
// log-likelihood
//   ℓ(λ) = −(n/2)·ln σ̂²(λ) + (λ − 1)·Σ ln x
// over [−5, 5], σ̂² the variance (divisor n) of y = (x^λ − 1)/λ (ln x at
// λ = 0), found by Brent's method. The fitted model carries λ and the mean
// and the standard deviation (divisor n) of the transformed values.
#pragma once

#include <span>

#include "compute/models.h"
#include "util/error.h"

namespace compute {

inline constexpr double kBoxCoxLambdaMin = -5;
inline constexpr double kBoxCoxLambdaMax = 5;

// Fails as the fits of fit_ml.h (positive values, at least kMinFitValues).
util::Result<FittedModel> FitBoxCox(std::span<const double> values);

}  // namespace compute
