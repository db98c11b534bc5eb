#include "api/compute.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "api/compute_json.h"
#include "compute/analysis.h"
#include "refdata/cache.h"

namespace api {

namespace {

std::optional<double> finiteOrNone(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// The histogram's bin request narrowed to an int (BuildHistogram caps it).
int binsArg(int64_t bins) {
  if (bins <= 0) return 0;
  if (bins > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(bins);
}

compute::ChartInput chartInput(const ComputeRequest& req) {
  compute::ChartInput in;
  in.chartType = req.chartType;
  in.values = req.values;
  in.subgroups = &req.subgroups;
  in.counts = req.counts;
  in.sampleSizes = req.sampleSizes;
  in.sampleSize = req.sampleSize;
  in.tolerances = req.tolerances;
  in.bins = binsArg(req.bins);
  in.distribution = req.distribution;
  return in;
}

void answerAttribute(http::ResponseWriter& w, const ComputeRequest& req, std::string_view ruleSet) {
  auto analysis = compute::AnalyseAttributeChart(chartInput(req), ruleSet);
  if (!analysis) {
    writeError(w, 422, analysis.error().message());
    return;
  }
  Json body = Json::object();
  body["attribute"] = encode(analysis->chart);
  body["conclusion"] = std::move(analysis->conclusion);
  writeJSON(w, 200, body);
  json::dispose(body);
}

}  // namespace

ComputeResponse newComputeResponse(compute::Result r) {
  ComputeResponse out;
  out.ChartType = std::move(r.ChartType);
  out.N = r.N;
  out.XValues = std::move(r.XValues);
  out.XBar = r.XBar;
  out.UCLX = r.UCLX;
  out.LCLX = r.LCLX;
  out.RValues = std::move(r.RValues);
  out.RBar = r.RBar;
  out.UCLR = r.UCLR;
  out.LCLR = r.LCLR;
  out.RLabel = std::move(r.RLabel);
  out.SigmaHat = r.SigmaHat;
  out.Cp = finiteOrNone(r.Cp);
  out.Cpk = finiteOrNone(r.Cpk);
  out.Pp = finiteOrNone(r.Pp);
  out.Ppk = finiteOrNone(r.Ppk);
  out.PpmExpected = finiteOrNone(r.PpmExpected);
  out.Normality = std::move(r.Normality);
  out.Status = std::move(r.Status);
  out.OutOfLimitsX = std::move(r.OutOfLimitsX);
  out.OutOfLimitsR = std::move(r.OutOfLimitsR);
  out.Histogram = std::move(r.Histogram);
  out.RuleHitsX = std::move(r.RuleHitsX);
  out.RuleHitsR = std::move(r.RuleHitsR);
  return out;
}

void ComputeHandler(http::ResponseWriter& w, http::Request& r) {
  if (!requirePost(w, r, AllowHeader::Omit)) return;
  ComputeRequest req;
  if (!decodeBody(w, r, [&](const Json& v) { return decode(v, req); })) return;

  const refdata::Config cfg = refdata::Load();
  if (compute::IsAttributeChart(req.chartType)) {
    answerAttribute(w, req, cfg.ruleSet);
    return;
  }
  if (!compute::IsVariableChart(req.chartType)) {
    writeError(w, 400, kMsgUnknownChartType);
    return;
  }
  if (!req.distribution.empty() && req.distribution != compute::kDistributionNormal &&
      !compute::IsDistribution(req.distribution)) {
    writeError(w, 400, kMsgUnknownDistribution);
    return;
  }
  auto analysis = compute::AnalyseVariableChart(chartInput(req),
                                                {cfg.thresholds, cfg.ruleSet, compute::ToleranceTest::UpperAboveLower});
  if (!analysis) {
    writeError(w, 422, analysis.error().message());
    return;
  }
  ComputeResponse out = newComputeResponse(std::move(analysis->chart));
  out.Conclusion = std::move(analysis->conclusion);
  out.Model = std::move(analysis->model);
  Json body = encode(out);
  writeJSON(w, 200, body);
  json::dispose(body);  // a chart of 10^6 values answers with lists of 10^6
}

}  // namespace api
