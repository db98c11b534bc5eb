// Capability helpers shared by the charts and the overall statistics.
#pragma once

#include <string_view>

#include "compute/types.h"

namespace compute {

// The limits a capability is judged against: both when both are set and
// USL > LSL, the one that is set alone, none otherwise.
struct Sides {
  bool Upper = false;
  bool Lower = false;
  bool Any() const { return Upper || Lower; }
  bool Both() const { return Upper && Lower; }
};
Sides ToleranceSides(const Tolerances& tol);

// Cpk (or Ppk) of a tolerance that may lack a side: capabilityMin of the two
// indices when both limits are set, the index of the one set limit alone,
// NaN without limits.
double SidedMin(const Tolerances& tol, double upper, double lower);

// The smaller of the two one-sided indices (Cpk from CPU/CPL, Ppk from
// PPU/PPL) with the special-value rules: −Inf if either is −Inf, otherwise
// NaN if either is NaN, otherwise the minimum.
double CapabilityMin(double upper, double lower);

// The status code of a Cpk under three thresholds: ≥ excellent →
// "excellent", ≥ acceptable → "acceptable", ≥ warning → "warning", otherwise
// (NaN included) "critical". The charts grade with 1.67, 1.33 and 1.00.
std::string_view GradeCpk(double cpk, double excellent, double acceptable, double warning);

}  // namespace compute
