#include "compute/detect.h"

#include <cmath>

#include "compute/errors.h"
#include "compute/ewma_cusum.h"

namespace compute {

namespace {

// Detector defaults, applied where the request leaves a parameter at 0
// (lambda, l, h) or out (k).
constexpr double kDefaultLambda = 0.2;
constexpr double kDefaultL = 3;
constexpr double kDefaultK = 0.5;
constexpr double kDefaultH = 5;
// Subgroups of this size or more are charted as X̄-S, smaller ones as X̄-R.
constexpr size_t kXSFromSize = 10;

}  // namespace

util::Result<DetectorAnalysis> AnalyseDetectors(const DetectorInput& in) {
  static const Subgroups none;
  const Subgroups& subgroups = in.subgroups != nullptr ? *in.subgroups : none;
  if (in.values.empty() == subgroups.empty()) return ErrDetectOneOf;
  if (!subgroups.empty() && subgroups.front().size() < 2) return ErrDetectSingleValue;

  const Tolerances noTolerance;
  util::Result<Result> chart = ErrEmptyInput;

  if (!in.values.empty()) {
    chart = ComputeXMR(in.values, noTolerance);
  } else {
    chart = subgroups.front().size() >= kXSFromSize ? ComputeXS(subgroups, noTolerance)
                                                    : ComputeXR(subgroups, noTolerance);
  }
  if (!chart) return chart.error();
  const double sigmaHat = in.sigma.value_or(chart->SigmaHat);
  const double seriesSigma = in.values.empty() ? sigmaHat / std::sqrt(static_cast<double>(subgroups.front().size()))
                                               : sigmaHat;
  // X-MR plots the values themselves, the subgroup charts the subgroup means.
  const std::vector<double>& series = chart->XValues;

  const double target = in.target ? *in.target : chart->XBar;
  const double lambda = in.lambda == 0 ? kDefaultLambda : in.lambda;
  const double l = in.l == 0 ? kDefaultL : in.l;
  const double k = in.k ? *in.k : kDefaultK;
  const double h = in.h == 0 ? kDefaultH : in.h;

  auto ewma = ComputeEWMA(series, target, seriesSigma, lambda, l);
  if (!ewma) return ewma.error();
  auto cusum = ComputeCUSUM(series, target, seriesSigma, k, h);
  if (!cusum) return cusum.error();
  DetectorAnalysis out;
  out.mode = chart->ChartType;
  out.target = target;
  out.sigmaHat = sigmaHat;
  out.sigmaSeries = seriesSigma;
  out.ewma = std::move(*ewma);
  out.cusum = std::move(*cusum);
  return out;
}

}  // namespace compute
