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
  const Subgroups& subgroups = in.SubgroupValues != nullptr ? *in.SubgroupValues : none;
  if (in.Values.empty() == subgroups.empty()) return ErrDetectOneOf;
  if (!subgroups.empty() && subgroups.front().size() < 2) return ErrDetectSingleValue;

  const Tolerances noTolerance;
  util::Result<Result> chart = ErrEmptyInput;
  double seriesSigma = 0;
  if (!in.Values.empty()) {
    chart = ComputeXMR(in.Values, noTolerance);
    if (chart) seriesSigma = chart->SigmaHat;
  } else {
    const size_t n = subgroups.front().size();
    chart = n >= kXSFromSize ? ComputeXS(subgroups, noTolerance) : ComputeXR(subgroups, noTolerance);
    if (chart) seriesSigma = chart->SigmaHat / std::sqrt(static_cast<double>(n));
  }
  if (!chart) return chart.error();
  // X-MR plots the values themselves, the subgroup charts the subgroup means.
  const std::vector<double>& series = chart->XValues;

  const double target = in.Target ? *in.Target : chart->XBar;
  const double lambda = in.Lambda == 0 ? kDefaultLambda : in.Lambda;
  const double l = in.L == 0 ? kDefaultL : in.L;
  const double k = in.K ? *in.K : kDefaultK;
  const double h = in.H == 0 ? kDefaultH : in.H;

  auto ewma = ComputeEWMA(series, target, seriesSigma, lambda, l);
  if (!ewma) return ewma.error();
  auto cusum = ComputeCUSUM(series, target, seriesSigma, k, h);
  if (!cusum) return cusum.error();
  DetectorAnalysis out;
  out.Mode = chart->ChartType;
  out.Target = target;
  out.SigmaHat = chart->SigmaHat;
  out.SigmaSeries = seriesSigma;
  out.Ewma = std::move(*ewma);
  out.Cusum = std::move(*cusum);
  return out;
}

}  // namespace compute
