// The EWMA and CUSUM detectors over a chart's data as a request carries it:
// the base chart chosen by the data (X-MR for single values, X̄-S for
// subgroups of 10 or more, else X̄-R), its plotted series and the series'
// sigma, the detector defaults, then both detectors. Pure.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "compute/charts.h"
#include "compute/types.h"
#include "util/error.h"

namespace compute {

// Exactly one of values (n = 1) and subgroups (n ≥ 2) is given; an empty
// list counts as absent. Zero lambda, l and h and an absent k take the
// defaults 0.2, 3, 5 and 0.5; an absent target is the base chart's x̄.
struct DetectorInput {
  std::span<const double> Values;
  const Subgroups* SubgroupValues = nullptr;  // null counts as none
  std::optional<double> Target;
  double Lambda = 0;
  double L = 0;
  std::optional<double> K;
  double H = 0;
};

struct DetectorAnalysis {
  std::string Mode;        // the base chart: "XMR", "XR" or "XS"
  double Target = 0;       // target used
  double SigmaHat = 0;     // σ̂ of the base chart
  double SigmaSeries = 0;  // σ̂ for values, σ̂/√n for subgroup means
  EWMAResult Ewma;
  CUSUMResult Cusum;
};

// Errors, in order: not exactly one of values/subgroups → ErrDetectOneOf; a
// first subgroup of one value → ErrDetectSingleValue; the base chart's
// error; the EWMA's, then the CUSUM's (ewma_cusum.h).
util::Result<DetectorAnalysis> AnalyseDetectors(const DetectorInput& in);

}  // namespace compute
