#include "compute/analysis.h"

#include <vector>

#include "compute/attribute.h"
#include "compute/capability.h"
#include "compute/overall.h"
#include "compute/rules.h"
#include "conclusion/conclusion.h"
#include "conclusion/texts.h"

namespace compute {

namespace {

const Subgroups& subgroupsOf(const ChartInput& in) {
  static const Subgroups none;
  return in.subgroups != nullptr ? *in.subgroups : none;
}

util::Result<Result> variableChart(const ChartInput& in) {
  if (in.chartType == kChartXR) return ComputeXR(subgroupsOf(in), in.tolerances);
  if (in.chartType == kChartXS) return ComputeXS(subgroupsOf(in), in.tolerances);
  if (in.chartType == kChartMeR) return ComputeMeR(subgroupsOf(in), in.tolerances);
  return ComputeXMR(in.values, in.tolerances);
}

Histogram histogramOf(const ChartInput& in, const Result& r) {
  if (r.ChartType == kChartXMR) return BuildHistogram(in.values, in.bins, r.XBar, r.SigmaHat);
  const Subgroups& groups = subgroupsOf(in);
  std::vector<double> all;
  size_t total = 0;
  for (const auto& g : groups) total += g.size();
  all.reserve(total);
  for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
  return BuildHistogram(all, in.bins, r.XBar, r.SigmaHat);
}

bool hasTolerance(const Tolerances& tol, ToleranceTest test) {
  if (test == ToleranceTest::UpperAboveLower) return tol.USL > tol.LSL;
  return !(tol.USL == 0 && tol.LSL == 0);
}

util::Result<AttributeResult> attributeChart(const ChartInput& in) {
  if (in.chartType == kChartP) return ComputeP(in.counts, in.sampleSizes);
  if (in.chartType == kChartU) return ComputeU(in.counts, in.sampleSizes);
  if (in.chartType == kChartNP) return ComputeNP(in.counts, in.sampleSize);
  return ComputeC(in.counts);
}

}  // namespace

std::string_view RuleSetName(std::string_view configured) {
  if (configured == kRuleSetWE) return kRuleSetWE;
  if (configured == kRuleSetNelson) return kRuleSetNelson;
  return kRuleSetGOST;
}

bool IsAttributeChart(std::string_view t) { return t == kChartP || t == kChartNP || t == kChartC || t == kChartU; }

bool IsVariableChart(std::string_view t) { return t == kChartXMR || t == kChartXR || t == kChartXS || t == kChartMeR; }

std::string_view AttributeSymbol(std::string_view t) {
  if (t == kChartC) return "c̄";
  if (t == kChartU) return "ū";
  return "p̄";
}

std::string VariableConclusion(const Tolerances& tol, ToleranceTest test, const conclusion::Thresholds& thresholds,
                               const Result& r, size_t ruleHits) {
  std::string capability = hasTolerance(tol, test) ? conclusion::ForCapability(r.Cpk, thresholds)
                                                   : std::string(conclusion::text::kNoTolerance);
  const size_t beyond = r.OutOfLimitsX.size() + r.OutOfLimitsR.size();
  std::string stability = conclusion::ForStability(static_cast<int>(beyond), static_cast<int>(ruleHits));
  return conclusion::Join({std::move(capability), std::move(stability)});
}

util::Result<ChartAnalysis> AnalyseVariableChart(const ChartInput& in, const Grading& g) {
  auto chart = variableChart(in);
  if (!chart) return chart.error();
  Result& r = *chart;
  r.Histogram = histogramOf(in, r);
  r.Status = std::string(gradeCpk(r.Cpk, g.thresholds.excellent, g.thresholds.acceptable, g.thresholds.warning));
  const std::string_view ruleSet = RuleSetName(g.ruleSet);
  double zone = (r.UCLX - r.XBar) / 3;
  if (zone < 0) zone = 0;
  r.RuleHitsX = DetectRules(r.XValues, ruleSet, r.XBar, zone);
  r.RuleHitsR = DetectRules(r.RValues, ruleSet, r.RBar, 0);
  std::string text = VariableConclusion(in.tolerances, g.toleranceTest, g.thresholds, r,
                                        r.RuleHitsX.size() + r.RuleHitsR.size());
  return ChartAnalysis{std::move(r), std::move(text)};
}

util::Result<AttributeAnalysis> AnalyseAttributeChart(const ChartInput& in, std::string_view ruleSet) {
  auto chart = attributeChart(in);
  if (!chart) return chart.error();
  AttributeResult& a = *chart;
  a.RuleHits = DetectRules(a.Points, RuleSetName(ruleSet), a.CL, 0);
  std::string text = conclusion::ForAttribute(static_cast<int>(a.OutOfLimits.size()), a.CapabilityP,
                                              AttributeSymbol(in.chartType));
  return AttributeAnalysis{std::move(a), std::move(text)};
}

}  // namespace compute
