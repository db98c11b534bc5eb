// Capability helpers shared by the charts and the overall statistics.
#pragma once

#include <string_view>

namespace compute {

// The smaller of the two one-sided indices (Cpk from CPU/CPL, Ppk from
// PPU/PPL) with the special-value rules: −Inf if either is −Inf, otherwise
// NaN if either is NaN, otherwise the minimum.
double capabilityMin(double upper, double lower);

// The status code of a Cpk under three thresholds: ≥ excellent →
// "excellent", ≥ acceptable → "acceptable", ≥ warning → "warning", otherwise
// (NaN included) "critical". The charts grade with 1.67, 1.33 and 1.00.
std::string_view gradeCpk(double cpk, double excellent, double acceptable, double warning);

}  // namespace compute
