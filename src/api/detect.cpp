#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "api/baseline_json.h"
#include "api/compute.h"
#include "api/compute_json.h"
#include "compute/detect.h"
#include "util/format.h"

namespace api {

namespace {

void serveDetect(http::ResponseWriter& w, http::Request& r, const BaselineLookup& lookup) {
  if (!requirePost(w, r)) return;
  DetectRequest req;
  if (!decodeBody(w, r, [&](const Json& v) { return decode(v, req); })) return;

  compute::DetectorInput in{req.values, &req.subgroups, req.target, req.lambda, req.l, req.k, req.h};
  std::optional<store::Baseline> baseline;
  if (req.baselineId) {
    // The detectors chart values as X-MR and subgroups by their size: the
    // baseline must be of the same kind of data, whatever its chart.
    baseline.emplace();
    const int64_t n = req.subgroups.empty() ? 1 : static_cast<int64_t>(req.subgroups.front().size());
    std::optional<PhaseFault> fault = FindBaseline(lookup, *req.baselineId, std::nullopt, n, RetiredBaseline::Refuse,
                                                   *baseline);
    if (!fault && (!compute::IsVariableChart(baseline->ChartType) || !baseline->Sigma)) {
      fault = PhaseFault{422, util::format(kBaselineNotVariableFormat, *req.baselineId, baseline->ChartType)};
    }
    if (fault) {
      writeError(w, fault->Status, fault->Message);
      return;
    }
    in.target = baseline->CL;
    in.sigma = baseline->Sigma;
  }
  auto analysis = compute::AnalyseDetectors(in);
  if (!analysis) {
    writeError(w, 422, analysis.error().message());
    return;
  }
  DetectResponse out;
  out.mode = std::move(analysis->mode);
  out.target = analysis->target;
  out.sigmaHat = analysis->sigmaHat;
  out.sigmaSeries = analysis->sigmaSeries;
  out.ewma = std::move(analysis->ewma);
  out.cusum = std::move(analysis->cusum);
  Json body = encode(out);
  if (baseline) {
    body["phase"] = kPhaseII;
    body["baseline"] = encode(*baseline);
  }
  writeJSON(w, 200, body);
  json::dispose(body);
}

}  // namespace

void DetectHandler(http::ResponseWriter& w, http::Request& r) { serveDetect(w, r, nullptr); }

http::Handler DetectHandlerFor(BaselineLookup lookup) {
  return [lookup = std::move(lookup)](http::ResponseWriter& w, http::Request& r) { serveDetect(w, r, lookup); };
}

}  // namespace api
