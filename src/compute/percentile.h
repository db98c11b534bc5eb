// Capability indices of a fitted model by the percentile method (ISO
// 22514-2, ISO 22514-4): the model's quantiles at exactly 0.135 %, 50 % and
// 99.865 % take the places of μ ∓ 3σ and μ:
//   Pp  = (USL − LSL)/(X99.865 − X0.135)
//   PpU = (USL − X50)/(X99.865 − X50)
//   PpL = (X50 − LSL)/(X50 − X0.135)
//   Ppk = the smaller of those that exist
// and the expected nonconforming parts per million are the model's own tail
// mass beyond each set limit.
#pragma once

#include "compute/models.h"
#include "compute/types.h"

namespace compute {

inline constexpr double kPercentileLow = 0.00135;
inline constexpr double kPercentileMid = 0.5;
inline constexpr double kPercentileHigh = 0.99865;

// Figures NaN where a limit they need is missing (ToleranceSides): Pp needs
// both, PpU the upper, PpL the lower; Ppk and Ppm need one.
struct PercentileIndices {
  double X0135 = 0;
  double X50 = 0;
  double X99865 = 0;
  double Pp = 0;
  double Ppk = 0;
  double Ppu = 0;
  double Ppl = 0;
  double Ppm = 0;
};

PercentileIndices PercentileCapability(const FittedModel& m, const Tolerances& tol);

}  // namespace compute
