#include "api/compute.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "api/baseline_json.h"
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

}  // namespace

compute::ChartInput ChartInputOf(const ComputeRequest& req) {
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

namespace {

// The phase members every chart answer ends with.
void addPhase(Json& body, const std::optional<store::Baseline>& baseline) {
  body["phase"] = baseline ? kPhaseII : kPhaseI;
  body["baseline"] = baseline ? encode(*baseline) : Json(nullptr);
}

// The subgroup size the request's data has, where it has one: 1 for X-MR,
// the first subgroup's for the subgroup charts, the sample size of "NP".
std::optional<int64_t> requestSubgroupSize(const ComputeRequest& req) {
  if (req.chartType == compute::kChartXMR) return 1;
  if (req.chartType == compute::kChartNP) return req.sampleSize;
  if (compute::IsVariableChart(req.chartType) && !req.subgroups.empty()) {
    return static_cast<int64_t>(req.subgroups.front().size());
  }
  return std::nullopt;
}

void answerAttribute(http::ResponseWriter& w, const ComputeRequest& req, std::string_view ruleSet,
                     const std::optional<store::Baseline>& baseline) {
  compute::ChartInput in = ChartInputOf(req);
  compute::FrozenLimits fixed;
  if (baseline) {
    fixed = FrozenOf(*baseline);
    in.fixed = &fixed;
  }
  auto analysis = compute::AnalyseAttributeChart(in, ruleSet);
  if (!analysis) {
    writeError(w, 422, analysis.error().message());
    return;
  }
  Json body = Json::object();
  body["attribute"] = encode(analysis->chart);
  body["conclusion"] = std::move(analysis->conclusion);
  addPhase(body, baseline);
  writeJSON(w, 200, body);
  json::dispose(body);
}

void serveCompute(http::ResponseWriter& w, http::Request& r, const BaselineLookup& lookup) {
  if (!requirePost(w, r, AllowHeader::Omit)) return;
  ComputeRequest req;
  if (!decodeBody(w, r, [&](const Json& v) { return decode(v, req); })) return;
  if (!compute::IsAttributeChart(req.chartType) && !compute::IsVariableChart(req.chartType)) {
    writeError(w, 400, kMsgUnknownChartType);
    return;
  }
  std::optional<store::Baseline> baseline;
  if (req.baselineId) {
    baseline.emplace();
    if (auto fault = FindBaseline(lookup, *req.baselineId, req.chartType, requestSubgroupSize(req),
                                  RetiredBaseline::Refuse, *baseline)) {
      writeError(w, fault->Status, fault->Message);
      return;
    }
  }

  const refdata::Config cfg = refdata::Load();
  if (compute::IsAttributeChart(req.chartType)) {
    answerAttribute(w, req, cfg.ruleSet, baseline);
    return;
  }
  if (!req.distribution.empty() && req.distribution != compute::kDistributionNormal &&
      !compute::IsDistribution(req.distribution)) {
    writeError(w, 400, kMsgUnknownDistribution);
    return;
  }
  compute::ChartInput in = ChartInputOf(req);
  compute::FrozenLimits fixed;
  if (baseline) {
    fixed = FrozenOf(*baseline);
    in.fixed = &fixed;
  }
  auto analysis = compute::AnalyseVariableChart(in,
                                                {cfg.thresholds, cfg.ruleSet, compute::ToleranceTest::UpperAboveLower});
  if (!analysis) {
    writeError(w, 422, analysis.error().message());
    return;
  }
  ComputeResponse out = newComputeResponse(std::move(analysis->chart));
  out.Conclusion = std::move(analysis->conclusion);
  out.Model = std::move(analysis->model);
  Json body = encode(out);
  addPhase(body, baseline);
  writeJSON(w, 200, body);
  json::dispose(body);  // a chart of 10^6 values answers with lists of 10^6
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

void ComputeHandler(http::ResponseWriter& w, http::Request& r) { serveCompute(w, r, nullptr); }

http::Handler ComputeHandlerFor(BaselineLookup lookup) {
  return [lookup = std::move(lookup)](http::ResponseWriter& w, http::Request& r) { serveCompute(w, r, lookup); };
}

}  // namespace api
