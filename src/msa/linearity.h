// Linearity study: bias over several reference parts across the range,
// fitted by least squares. Pure.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "util/error.h"

namespace msa {

// One reference part with its measurements.
struct LinearityPart {
  double Reference = 0;
  std::vector<double> Values;
};

struct LinearityResult {
  int N = 0;         // total measurements
  int DF = 0;        // n − 2
  double Slope = 0;  // of bias against reference
  double Intercept = 0;
  double S = 0;        // residual standard deviation
  double SESlope = 0;  // 0 when s = 0
  double SEIntercept = 0;
  // Absent when s = 0 and the coefficient is not exactly 0.
  std::optional<double> TSlope;
  std::optional<double> TIntercept;
  double TCrit = 0;  // t(0.975; n − 2)
  bool LinearityOk = false;
  bool BiasOk = false;
  bool SchemeOk = false;         // ≥ 5 part entries and ≥ 10 measurements on each
  std::vector<double> PartBias;  // mean bias per part, input order
};

// Errors: a part without values → ErrLinEmpty (parts walked in order); fewer
// than 2 distinct references or fewer than 3 measurements → ErrLinParts; a
// reference or value NaN or infinite → ErrNotFinite; ErrOverflow.
util::Result<LinearityResult> ComputeLinearity(std::span<const LinearityPart> parts);

}  // namespace msa
