#include <cmath>
#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "api/compute.h"
#include "api/compute_json.h"
#include "compute/charts.h"
#include "compute/errors.h"
#include "compute/ewma_cusum.h"

namespace api {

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

void DetectHandler(http::ResponseWriter& w, http::Request& r) {
  if (!requirePost(w, r)) return;
  DetectRequest req;
  if (!decodeBody(w, r, [&](const Json& v) { return decode(v, req); })) return;

  if (req.values.empty() == req.subgroups.empty()) {
    writeError(w, 422, kMsgDetectOneOf);
    return;
  }
  if (!req.subgroups.empty() && req.subgroups.front().size() < 2) {
    writeError(w, 422, kMsgDetectSingleValueSubgroup);
    return;
  }

  DetectResponse out;
  const compute::Tolerances none;
  util::Result<compute::Result> chart = compute::ErrEmptyInput;
  double seriesSigma = 0;
  if (!req.values.empty()) {
    chart = compute::ComputeXMR(req.values, none);
    if (chart) seriesSigma = chart->SigmaHat;
  } else {
    const size_t n = req.subgroups.front().size();
    chart = n >= kXSFromSize ? compute::ComputeXS(req.subgroups, none) : compute::ComputeXR(req.subgroups, none);
    if (chart) seriesSigma = chart->SigmaHat / std::sqrt(static_cast<double>(n));
  }
  if (!chart) {
    writeError(w, 422, chart.error().message());
    return;
  }
  // X-MR plots the values themselves, the subgroup charts the subgroup means.
  const std::vector<double>& series = chart->XValues;

  const double target = req.target ? *req.target : chart->XBar;
  const double lambda = req.lambda == 0 ? kDefaultLambda : req.lambda;
  const double l = req.l == 0 ? kDefaultL : req.l;
  const double k = req.k ? *req.k : kDefaultK;
  const double h = req.h == 0 ? kDefaultH : req.h;

  auto ewma = compute::ComputeEWMA(series, target, seriesSigma, lambda, l);
  if (!ewma) {
    writeError(w, 422, ewma.error().message());
    return;
  }
  auto cusum = compute::ComputeCUSUM(series, target, seriesSigma, k, h);
  if (!cusum) {
    writeError(w, 422, cusum.error().message());
    return;
  }
  out.mode = chart->ChartType;
  out.target = target;
  out.sigmaHat = chart->SigmaHat;
  out.sigmaSeries = seriesSigma;
  out.ewma = std::move(*ewma);
  out.cusum = std::move(*cusum);
  Json body = encode(out);
  writeJSON(w, 200, body);
  json::dispose(body);
}

}  // namespace api
