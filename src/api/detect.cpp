#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "api/baseline_json.h"
#include "api/compute.h"
#include "api/compute_json.h"
#include "compute/detect.h"
#include "util/format.h"

namespace api {

namespace {

void ServeDetect(http::ResponseWriter& w, http::Request& r, const BaselineLookup& lookup) {
  if (!RequirePost(w, r)) return;
  DetectRequest req;
  if (!DecodeBody(w, r, [&](const Json& v) { return Decode(v, req); })) return;

  compute::DetectorInput in{req.Values, &req.SubgroupValues, req.Target, req.Lambda, req.L, req.K, req.H};
  std::optional<store::Baseline> baseline;
  if (req.BaselineId) {
    // The detectors chart values as X-MR and subgroups by their size: the
    // baseline must be of the same kind of data, whatever its chart.
    baseline.emplace();
    const int64_t n = req.SubgroupValues.empty() ? 1 : static_cast<int64_t>(req.SubgroupValues.front().size());
    std::optional<PhaseFault> fault = FindBaseline(lookup, *req.BaselineId, std::nullopt, n, RetiredBaseline::Refuse,
                                                   *baseline);
    if (!fault && (!compute::IsVariableChart(baseline->ChartType) || !baseline->Sigma)) {
      fault = PhaseFault{422, util::Format(kBaselineNotVariableFormat, *req.BaselineId, baseline->ChartType)};
    }
    if (fault) {
      WriteError(w, fault->Status, fault->Message);
      return;
    }
    in.Target = baseline->CL;
    in.Sigma = baseline->Sigma;
  }
  auto analysis = compute::AnalyseDetectors(in);
  if (!analysis) {
    WriteError(w, 422, analysis.error().message());
    return;
  }
  DetectResponse out;
  out.Mode = std::move(analysis->Mode);
  out.Target = analysis->Target;
  out.SigmaHat = analysis->SigmaHat;
  out.SigmaSeries = analysis->SigmaSeries;
  out.Ewma = std::move(analysis->Ewma);
  out.Cusum = std::move(analysis->Cusum);
  Json body = Encode(out);
  if (baseline) {
    body["phase"] = kPhaseII;
    body["baseline"] = Encode(*baseline);
  }
  WriteJSON(w, 200, body);
  json::Dispose(body);
}

}  // namespace

void DetectHandler(http::ResponseWriter& w, http::Request& r) { ServeDetect(w, r, nullptr); }

http::Handler DetectHandlerFor(BaselineLookup lookup) {
  return [lookup = std::move(lookup)](http::ResponseWriter& w, http::Request& r) { ServeDetect(w, r, lookup); };
}

}  // namespace api
