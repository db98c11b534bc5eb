#include "compute/percentile.h"

#include <cmath>
#include <limits>

#include "compute/capability.h"

namespace compute {

PercentileIndices PercentileCapability(const FittedModel& m, const Tolerances& tol) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  PercentileIndices r;
  r.X0135 = ModelQuantile(m, kPercentileLow);
  r.X50 = ModelQuantile(m, kPercentileMid);
  r.X99865 = ModelQuantile(m, kPercentileHigh);
  const Sides sides = ToleranceSides(tol);
  r.Pp = sides.Both() ? (tol.USL - tol.LSL) / (r.X99865 - r.X0135) : kNaN;
  r.Ppu = sides.Upper ? (tol.USL - r.X50) / (r.X99865 - r.X50) : kNaN;
  r.Ppl = sides.Lower ? (r.X50 - tol.LSL) / (r.X50 - r.X0135) : kNaN;
  if (sides.Both()) {
    r.Ppk = CapabilityMin(r.Ppu, r.Ppl);
  } else {
    r.Ppk = sides.Upper ? r.Ppu : r.Ppl;  // NaN without limits
  }
  if (sides.Any()) {
    const double above = sides.Upper ? ModelTails(m, tol.USL).Upper : 0;
    const double below = sides.Lower ? ModelTails(m, tol.LSL).Lower : 0;
    r.Ppm = (above + below) * 1e6;
  } else {
    r.Ppm = kNaN;
  }
  return r;
}

}  // namespace compute
