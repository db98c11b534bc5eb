// The standard normal distribution: density, distribution function, its
// complement and its inverse, accurate to a few units in the last place.
#pragma once

namespace compute {

// φ(z) = exp(−z²/2)/√(2π).
double NormalPdf(double z);

// Φ(z) = erfc(−z/√2)/2.
double NormalCdf(double z);

// Φ⁻¹(p) for 0 < p < 1: Acklam's rational approximation (relative error
// 1.15e-9) refined by one Halley step on erfc, which brings it to full double
// precision. −Inf for p ≤ 0, +Inf for p ≥ 1, NaN for NaN.
double NormalQuantile(double p);

}  // namespace compute
