#include "compute/analysis.h"

#include <limits>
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

// All individual values: the values of X-MR, the subgroups joined in order
// otherwise.
std::vector<double> individualValues(const ChartInput& in) {
  const Subgroups& groups = subgroupsOf(in);
  std::vector<double> all;
  size_t total = 0;
  for (const auto& g : groups) total += g.size();
  all.reserve(total);
  for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
  return all;
}

Histogram histogramOf(const ChartInput& in, const Result& r) {
  if (r.ChartType == kChartXMR) return BuildHistogram(in.values, in.bins, r.XBar, r.SigmaHat);
  return BuildHistogram(individualValues(in), in.bins, r.XBar, r.SigmaHat);
}

// The limits the capability is judged on. The workbook's test keeps its
// own rule for two set limits: both count once either is not 0.
Sides sidesOf(const Tolerances& tol, ToleranceTest test) {
  if (test == ToleranceTest::AnyLimitNonZero && tol.HasUSL && tol.HasLSL) {
    const bool set = !(tol.USL == 0 && tol.LSL == 0);
    return {set, set};
  }
  return ToleranceSides(tol);
}

bool nonNormal(const CapabilityModelFit* model) { return model != nullptr && model->Model.Fit.model != Model::Normal; }

conclusion::ModelFit modelFit(ModelChoice c) {
  if (c == ModelChoice::PoorFit) return conclusion::ModelFit::Poor;
  if (c == ModelChoice::NoneFitted) return conclusion::ModelFit::NoneFitted;
  return conclusion::ModelFit::Good;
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
                               const Result& r, size_t ruleHits, const CapabilityModelFit* model) {
  const Sides sides = sidesOf(tol, test);
  std::vector<std::string> parts;
  if (!sides.any()) {
    parts.emplace_back(conclusion::text::kNoTolerance);
  } else {
    if (model != nullptr) {
      const CapabilityModel& m = model->Model;
      parts.push_back(conclusion::ForModel(m.Fit.model == Model::Normal, ModelTitle(m.Fit.model),
                                           m.PValue.value_or(std::numeric_limits<double>::quiet_NaN()), m.Indices.Ppk,
                                           modelFit(model->Choice)));
    }
    if (!sides.both()) {
      parts.push_back(conclusion::ForOneSided(sides.upper ? conclusion::Side::Upper : conclusion::Side::Lower));
    }
    parts.push_back(conclusion::ForCapability(nonNormal(model) ? model->Model.Indices.Ppk : r.Cpk, thresholds));
  }
  const size_t beyond = r.OutOfLimitsX.size() + r.OutOfLimitsR.size();
  parts.push_back(conclusion::ForStability(static_cast<int>(beyond), static_cast<int>(ruleHits)));
  return conclusion::Join(parts);
}

util::Result<ChartAnalysis> AnalyseVariableChart(const ChartInput& in, const Grading& g) {
  auto chart = variableChart(in);
  if (!chart) return chart.error();
  Result& r = *chart;
  r.Histogram = histogramOf(in, r);

  std::optional<CapabilityModelFit> model;
  if (!in.distribution.empty() && in.distribution != kDistributionNormal) {
    const std::vector<double> joined = r.ChartType == kChartXMR ? std::vector<double>() : individualValues(in);
    auto fitted = FitCapabilityModel(r.ChartType == kChartXMR ? in.values : std::span<const double>(joined),
                                     in.tolerances, in.distribution);
    if (!fitted) return fitted.error();
    model = std::move(*fitted);
  }
  const CapabilityModelFit* used = model ? &*model : nullptr;
  if (nonNormal(used)) {
    // Short-term indices have no meaning without the normal law.
    const PercentileIndices& p = model->Model.Indices;
    r.Cp = r.Cpk = std::numeric_limits<double>::quiet_NaN();
    r.Pp = p.Pp;
    r.Ppk = p.Ppk;
    r.PpmExpected = p.Ppm;
  }
  const double graded = nonNormal(used) ? r.Ppk : r.Cpk;
  r.Status = std::string(gradeCpk(graded, g.thresholds.excellent, g.thresholds.acceptable, g.thresholds.warning));
  // The chart endpoint leaves a chart without a limit ungraded; the
  // workbook keeps its own grading of two limits of 0, but not of limits
  // sent as "none".
  const bool noLimits = !in.tolerances.HasUSL && !in.tolerances.HasLSL;
  if ((g.toleranceTest == ToleranceTest::UpperAboveLower && !ToleranceSides(in.tolerances).any()) || noLimits) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    r.Cp = r.Cpk = r.Pp = r.Ppk = r.PpmExpected = kNaN;
    r.Status.clear();
  }

  const std::string_view ruleSet = RuleSetName(g.ruleSet);
  double zone = (r.UCLX - r.XBar) / 3;
  if (zone < 0) zone = 0;
  r.RuleHitsX = DetectRules(r.XValues, ruleSet, r.XBar, zone);
  r.RuleHitsR = DetectRules(r.RValues, ruleSet, r.RBar, 0);
  std::string text = VariableConclusion(in.tolerances, g.toleranceTest, g.thresholds, r,
                                        r.RuleHitsX.size() + r.RuleHitsR.size(), used);
  return ChartAnalysis{std::move(r), std::move(text), std::move(model)};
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
