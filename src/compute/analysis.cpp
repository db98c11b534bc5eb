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

const Subgroups& SubgroupsOf(const ChartInput& in) {
  static const Subgroups none;
  return in.SubgroupValues != nullptr ? *in.SubgroupValues : none;
}

util::Result<Result> VariableChart(const ChartInput& in) {
  if (in.ChartType == kChartXR) return ComputeXR(SubgroupsOf(in), in.Tolerance);
  if (in.ChartType == kChartXS) return ComputeXS(SubgroupsOf(in), in.Tolerance);
  if (in.ChartType == kChartMeR) return ComputeMeR(SubgroupsOf(in), in.Tolerance);
  return ComputeXMR(in.Values, in.Tolerance);
}

// All individual values: the values of X-MR, the subgroups joined in order
// otherwise.
std::vector<double> IndividualValues(const ChartInput& in) {
  const Subgroups& groups = SubgroupsOf(in);
  std::vector<double> all;
  size_t total = 0;
  for (const auto& g : groups) total += g.size();
  all.reserve(total);
  for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
  return all;
}

Histogram HistogramOf(const ChartInput& in, const Result& r) {
  if (r.ChartType == kChartXMR) return BuildHistogram(in.Values, in.Bins, r.XBar, r.SigmaHat);
  return BuildHistogram(IndividualValues(in), in.Bins, r.XBar, r.SigmaHat);
}

// The limits the capability is judged on. The workbook's test keeps its
// own rule for two set limits: both count once either is not 0.
Sides SidesOf(const Tolerances& tol, ToleranceTest test) {
  if (test == ToleranceTest::AnyLimitNonZero && tol.HasUSL && tol.HasLSL) {
    const bool set = !(tol.USL == 0 && tol.LSL == 0);
    return {set, set};
  }
  return ToleranceSides(tol);
}

bool NonNormal(const CapabilityModelFit* model) { return model != nullptr && model->Model.Fit.Kind != Model::Normal; }

conclusion::ModelFit ModelFit(ModelChoice c) {
  if (c == ModelChoice::PoorFit) return conclusion::ModelFit::Poor;
  if (c == ModelChoice::NoneFitted) return conclusion::ModelFit::NoneFitted;
  return conclusion::ModelFit::Good;
}

util::Result<AttributeResult> AttributeChart(const ChartInput& in) {
  if (in.ChartType == kChartP) return ComputeP(in.Counts, in.SampleSizes);
  if (in.ChartType == kChartU) return ComputeU(in.Counts, in.SampleSizes);
  if (in.ChartType == kChartNP) return ComputeNP(in.Counts, in.SampleSize);
  return ComputeC(in.Counts);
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
  const Sides sides = SidesOf(tol, test);
  std::vector<std::string> parts;
  if (!sides.Any()) {
    parts.emplace_back(conclusion::text::kNoTolerance);
  } else {
    if (model != nullptr) {
      const CapabilityModel& m = model->Model;
      parts.push_back(conclusion::ForModel(m.Fit.Kind == Model::Normal, ModelTitle(m.Fit.Kind),
                                           m.PValue.value_or(std::numeric_limits<double>::quiet_NaN()), m.Indices.Ppk,
                                           ModelFit(model->Choice)));
    }
    if (!sides.Both()) {
      parts.push_back(conclusion::ForOneSided(sides.Upper ? conclusion::Side::Upper : conclusion::Side::Lower));
    }
    parts.push_back(conclusion::ForCapability(NonNormal(model) ? model->Model.Indices.Ppk : r.Cpk, thresholds));
  }
  const size_t beyond = r.OutOfLimitsX.size() + r.OutOfLimitsR.size();
  parts.push_back(conclusion::ForStability(static_cast<int>(beyond), static_cast<int>(ruleHits)));
  return conclusion::Join(parts);
}

util::Result<ChartAnalysis> AnalyseVariableChart(const ChartInput& in, const Grading& g) {
  auto chart = VariableChart(in);
  if (!chart) return chart.error();
  Result& r = *chart;
  r.Histogram = HistogramOf(in, r);

  std::optional<CapabilityModelFit> model;
  if (!in.Distribution.empty() && in.Distribution != kDistributionNormal) {
    const std::vector<double> joined = r.ChartType == kChartXMR ? std::vector<double>() : IndividualValues(in);
    auto fitted = FitCapabilityModel(r.ChartType == kChartXMR ? in.Values : std::span<const double>(joined),
                                     in.Tolerance, in.Distribution);
    if (!fitted) return fitted.error();
    model = std::move(*fitted);
  }
  const CapabilityModelFit* used = model ? &*model : nullptr;
  if (NonNormal(used)) {
    // Short-term indices have no meaning without the normal law.
    const PercentileIndices& p = model->Model.Indices;
    r.Cp = r.Cpk = std::numeric_limits<double>::quiet_NaN();
    r.Pp = p.Pp;
    r.Ppk = p.Ppk;
    r.PpmExpected = p.Ppm;
  }
  const double graded = NonNormal(used) ? r.Ppk : r.Cpk;
  r.Status = std::string(GradeCpk(graded, g.CapabilityThresholds.Excellent, g.CapabilityThresholds.Acceptable,
                                  g.CapabilityThresholds.Warning));
  // The chart endpoint leaves a chart without a limit ungraded; the
  // workbook keeps its own grading of two limits of 0, but not of limits
  // sent as "none".
  const bool noLimits = !in.Tolerance.HasUSL && !in.Tolerance.HasLSL;
  if ((g.TolerancePolicy == ToleranceTest::UpperAboveLower && !ToleranceSides(in.Tolerance).Any()) || noLimits) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    r.Cp = r.Cpk = r.Pp = r.Ppk = r.PpmExpected = kNaN;
    r.Status.clear();
  }

  const std::string_view ruleSet = RuleSetName(g.RuleSet);
  double zone = (r.UCLX - r.XBar) / 3;
  if (zone < 0) zone = 0;
  r.RuleHitsX = DetectRules(r.XValues, ruleSet, r.XBar, zone);
  r.RuleHitsR = DetectRules(r.RValues, ruleSet, r.RBar, 0);
  std::string text = VariableConclusion(in.Tolerance, g.TolerancePolicy, g.CapabilityThresholds, r,
                                        r.RuleHitsX.size() + r.RuleHitsR.size(), used);
  return ChartAnalysis{std::move(r), std::move(text), std::move(model)};
}

util::Result<AttributeAnalysis> AnalyseAttributeChart(const ChartInput& in, std::string_view ruleSet) {
  auto chart = AttributeChart(in);
  if (!chart) return chart.error();
  AttributeResult& a = *chart;
  a.RuleHits = DetectRules(a.Points, RuleSetName(ruleSet), a.CL, 0);
  std::string text = conclusion::ForAttribute(static_cast<int>(a.OutOfLimits.size()), a.CapabilityP,
                                              AttributeSymbol(in.ChartType));
  return AttributeAnalysis{std::move(a), std::move(text)};
}

}  // namespace compute
