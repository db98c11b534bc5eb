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

std::optional<double> FiniteOrNone(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// The histogram's bin request narrowed to an int (BuildHistogram caps it).
int BinsArg(int64_t bins) {
  if (bins <= 0) return 0;
  if (bins > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(bins);
}

compute::ChartInput ChartInput(const ComputeRequest& req) {
  compute::ChartInput in;
  in.ChartType = req.ChartType;
  in.Values = req.Values;
  in.SubgroupValues = &req.SubgroupValues;
  in.Counts = req.Counts;
  in.SampleSizes = req.SampleSizes;
  in.SampleSize = req.SampleSize;
  in.Tolerance = req.Tolerance;
  in.Bins = BinsArg(req.Bins);
  in.Distribution = req.Distribution;
  return in;
}

void AnswerAttribute(http::ResponseWriter& w, const ComputeRequest& req, std::string_view ruleSet) {
  auto analysis = compute::AnalyseAttributeChart(ChartInput(req), ruleSet);
  if (!analysis) {
    WriteError(w, 422, analysis.error().message());
    return;
  }
  Json body = Json::object();
  body["attribute"] = Encode(analysis->Chart);
  body["conclusion"] = std::move(analysis->Conclusion);
  WriteJSON(w, 200, body);
  json::Dispose(body);
}

}  // namespace

ComputeResponse NewComputeResponse(compute::Result r) {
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
  out.Cp = FiniteOrNone(r.Cp);
  out.Cpk = FiniteOrNone(r.Cpk);
  out.Pp = FiniteOrNone(r.Pp);
  out.Ppk = FiniteOrNone(r.Ppk);
  out.PpmExpected = FiniteOrNone(r.PpmExpected);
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
  if (!RequirePost(w, r, AllowHeader::Omit)) return;
  ComputeRequest req;
  if (!DecodeBody(w, r, [&](const Json& v) { return Decode(v, req); })) return;

  const refdata::Config cfg = refdata::Load();
  if (compute::IsAttributeChart(req.ChartType)) {
    AnswerAttribute(w, req, cfg.RuleSet);
    return;
  }
  if (!compute::IsVariableChart(req.ChartType)) {
    WriteError(w, 400, kMsgUnknownChartType);
    return;
  }
  if (!req.Distribution.empty() && req.Distribution != compute::kDistributionNormal &&
      !compute::IsDistribution(req.Distribution)) {
    WriteError(w, 400, kMsgUnknownDistribution);
    return;
  }
  auto analysis = compute::AnalyseVariableChart(
      ChartInput(req), {cfg.CapabilityThresholds, cfg.RuleSet, compute::ToleranceTest::UpperAboveLower});
  if (!analysis) {
    WriteError(w, 422, analysis.error().message());
    return;
  }
  ComputeResponse out = NewComputeResponse(std::move(analysis->Chart));
  out.Conclusion = std::move(analysis->Conclusion);
  out.Model = std::move(analysis->Model);
  Json body = Encode(out);
  WriteJSON(w, 200, body);
  json::Dispose(body);  // a chart of 10^6 values answers with lists of 10^6
}

}  // namespace api
