// The time-weighted detectors of small sustained shifts: EWMA with
// time-varying limits and the tabular two-sided CUSUM, over a series of
// plotted values against a target and the known sigma of the series. The
// parameters are used as given; the caller applies the defaults
// (λ 0.2, L 3, k 0.5, h 5).
//
// Validation, in the same order for both: fewer than 2 values →
// ErrTooFewValues; a non-finite parameter → ErrNotFiniteIn; a non-finite
// series value → ErrNotFiniteIn; then the parameter ranges (ErrEWMAParams,
// ErrCUSUMParams).
#pragma once

#include <span>

#include "compute/types.h"
#include "util/error.h"

namespace compute {

// z_i = λ·x_i + (1 − λ)·z_(i−1) from z = target; limits target ± w_i with
// w_i = L·σ·√(λ/(2 − λ)·(1 − (1 − λ)^(2(i+1)))); signal where z is strictly
// beyond. Requires 0 < λ ≤ 1, L > 0, σ ≥ 0.
util::Result<EWMAResult> ComputeEWMA(std::span<const double> series, double target, double sigma, double lambda,
                                     double l);

// C⁺_i = max(0, C⁺_(i−1) + x_i − (target + kσ)), C⁻_i = max(0, C⁻_(i−1) +
// (target − kσ) − x_i), from 0; signal where either exceeds hσ (strict), the
// sums never reset. Requires k ≥ 0, h > 0, σ ≥ 0.
util::Result<CUSUMResult> ComputeCUSUM(std::span<const double> series, double target, double sigma, double k, double h);

}  // namespace compute
