#include "api/compute.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "api/compute_json.h"
#include "compute/attribute.h"
#include "compute/charts.h"
#include "compute/errors.h"
#include "compute/overall.h"
#include "compute/rules.h"
#include "conclusion/conclusion.h"
#include "conclusion/texts.h"
#include "refdata/cache.h"

namespace api {

namespace {

std::optional<double> finiteOrNone(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// The attribute chart of a request whose type is "P", "NP", "C" or "U".
util::Result<compute::AttributeResult> attributeChart(const ComputeRequest& req) {
  if (req.chartType == compute::kChartP) return compute::ComputeP(req.counts, req.sampleSizes);
  if (req.chartType == compute::kChartNP) return compute::ComputeNP(req.counts, req.sampleSize);
  if (req.chartType == compute::kChartC) return compute::ComputeC(req.counts);
  return compute::ComputeU(req.counts, req.sampleSizes);
}

bool isAttributeChart(std::string_view t) {
  return t == compute::kChartP || t == compute::kChartNP || t == compute::kChartC || t == compute::kChartU;
}

// The centre-line symbol of an attribute chart's conclusion.
std::string_view attributeSymbol(std::string_view t) {
  if (t == compute::kChartC) return "c̄";
  if (t == compute::kChartU) return "ū";
  return "p̄";
}

void answerAttribute(http::ResponseWriter& w, const ComputeRequest& req, std::string_view ruleSet) {
  auto chart = attributeChart(req);
  if (!chart) {
    writeError(w, 422, chart.error().message());
    return;
  }
  compute::AttributeResult& a = *chart;
  a.RuleHits = compute::DetectRules(a.Points, ruleSet, a.CL, 0);
  Json body = Json::object();
  body["attribute"] = encode(a);
  body["conclusion"] = conclusion::ForAttribute(static_cast<int>(a.OutOfLimits.size()), a.CapabilityP,
                                                attributeSymbol(req.chartType));
  writeJSON(w, 200, body);
  json::dispose(body);
}

// The histogram's bin request narrowed to an int (BuildHistogram caps it).
int binsArg(int64_t bins) {
  if (bins <= 0) return 0;
  if (bins > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(bins);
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

std::string_view ruleSetName(std::string_view configured) {
  if (configured == compute::kRuleSetWE) return compute::kRuleSetWE;
  if (configured == compute::kRuleSetNelson) return compute::kRuleSetNelson;
  return compute::kRuleSetGOST;
}

std::string_view gradeCpk(double cpk, const conclusion::Thresholds& t) {
  if (cpk >= t.excellent) return compute::kStatusExcellent;
  if (cpk >= t.acceptable) return compute::kStatusAcceptable;
  if (cpk >= t.warning) return compute::kStatusWarning;
  return compute::kStatusCritical;
}

std::string computeConclusion(const compute::Tolerances& tol, const conclusion::Thresholds& t,
                              const compute::Result& result) {
  std::string capability = tol.USL > tol.LSL ? conclusion::ForCapability(result.Cpk, t)
                                             : std::string(conclusion::text::kNoTolerance);
  const size_t beyond = result.OutOfLimitsX.size() + result.OutOfLimitsR.size();
  const size_t rules = result.RuleHitsX.size() + result.RuleHitsR.size();
  std::string stability = conclusion::ForStability(static_cast<int>(beyond), static_cast<int>(rules));
  return conclusion::Join({std::move(capability), std::move(stability)});
}

void ComputeHandler(http::ResponseWriter& w, http::Request& r) {
  if (r.method != "POST") {
    writeError(w, 405, kMsgPostOnly);
    return;
  }
  ComputeRequest req;
  if (!decodeBody(w, r, [&](const Json& v) { return decode(v, req); })) return;

  const refdata::Config cfg = refdata::Load();
  const std::string_view ruleSet = ruleSetName(cfg.ruleSet);
  if (isAttributeChart(req.chartType)) {
    answerAttribute(w, req, ruleSet);
    return;
  }

  util::Result<compute::Result> chart = compute::ErrEmptyInput;
  if (req.chartType == compute::kChartXMR) {
    chart = compute::ComputeXMR(req.values, req.tolerances);
  } else if (req.chartType == compute::kChartXR) {
    chart = compute::ComputeXR(req.subgroups, req.tolerances);
  } else if (req.chartType == compute::kChartXS) {
    chart = compute::ComputeXS(req.subgroups, req.tolerances);
  } else if (req.chartType == compute::kChartMeR) {
    chart = compute::ComputeMeR(req.subgroups, req.tolerances);
  } else {
    writeError(w, 400, kMsgUnknownChartType);
    return;
  }
  if (!chart) {
    writeError(w, 422, chart.error().message());
    return;
  }
  compute::Result& res = *chart;

  if (req.chartType == compute::kChartXMR) {
    res.Histogram = compute::BuildHistogram(req.values, binsArg(req.bins), res.XBar, res.SigmaHat);
  } else {
    std::vector<double> all;
    size_t total = 0;
    for (const auto& g : req.subgroups) total += g.size();
    all.reserve(total);
    for (const auto& g : req.subgroups) all.insert(all.end(), g.begin(), g.end());
    res.Histogram = compute::BuildHistogram(all, binsArg(req.bins), res.XBar, res.SigmaHat);
  }
  res.Status = std::string(gradeCpk(res.Cpk, cfg.thresholds));
  double zone = (res.UCLX - res.XBar) / 3;
  if (zone < 0) zone = 0;
  res.RuleHitsX = compute::DetectRules(res.XValues, ruleSet, res.XBar, zone);
  res.RuleHitsR = compute::DetectRules(res.RValues, ruleSet, res.RBar, 0);

  std::string text = computeConclusion(req.tolerances, cfg.thresholds, res);
  ComputeResponse out = newComputeResponse(std::move(res));
  out.Conclusion = std::move(text);
  Json body = encode(out);
  writeJSON(w, 200, body);
  json::dispose(body);  // a chart of 10^6 values answers with lists of 10^6
}

}  // namespace api
