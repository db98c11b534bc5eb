// One control chart analysed end to end, as the chart endpoint and the
// protocol workbooks need it: the chart chosen by its type, its overall
// figures, the status graded with the configured thresholds, the run-rule
// signals of the configured set and the written conclusion.
//
// Pure functions: the caller reads the configuration and passes the figures
// in, so the same request analysed under the same configuration gives the
// same answer everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "compute/capability_model.h"
#include "compute/charts.h"
#include "compute/types.h"
#include "conclusion/thresholds.h"
#include "util/error.h"

namespace compute {

// The data of one chart as a request carries it. Members the chart type does
// not use are ignored; the views must outlive the call.
struct ChartInput {
  std::string_view ChartType;
  std::span<const double> Values;             // X-MR
  const Subgroups* SubgroupValues = nullptr;  // X̄-R, X̄-S, Me-R; null counts as none
  std::span<const std::int64_t> Counts;       // attribute charts
  std::span<const std::int64_t> SampleSizes;  // "P", "U"
  std::int64_t SampleSize = 0;                // "NP"
  Tolerances Tolerance;                       // variable charts
  int Bins = 0;                               // histogram bins; ≤ 0 automatic
  std::string_view Distribution;  // capability model: empty or "normal" (the normal law), "auto" or a model code
};

// When the characteristic counts as having a tolerance, for the capability
// part of the conclusion: the chart endpoint asks for USL > LSL, the
// protocol workbook for any limit other than exactly 0 (NaN counts as set).
enum class ToleranceTest { UpperAboveLower, AnyLimitNonZero };

// What the configuration decides about an analysis.
struct Grading {
  conclusion::Thresholds CapabilityThresholds;  // the configured Cpk thresholds, as they are
  std::string_view RuleSet;                     // the configured rule-set text (see RuleSetName)
  ToleranceTest TolerancePolicy = ToleranceTest::UpperAboveLower;
};

// A variable chart with everything filled: Status graded by the thresholds,
// Histogram over all individual values, RuleHitsX and RuleHitsR; the
// capability model when the input asked for one other than "normal".
struct ChartAnalysis {
  Result Chart;
  std::string Conclusion;
  std::optional<CapabilityModelFit> Model;
};

// An attribute chart with its RuleHits filled.
struct AttributeAnalysis {
  AttributeResult Chart;
  std::string Conclusion;
};

// The rule-set name for DetectRules: "WE" and "NELSON" when the configured
// text is exactly that, otherwise "GOST".
std::string_view RuleSetName(std::string_view configured);

// True for exactly "P", "NP", "C" and "U"; for exactly "XMR", "XR", "XS" and
// "MER".
bool IsAttributeChart(std::string_view chartType);
bool IsVariableChart(std::string_view chartType);

// The centre-line symbol of an attribute chart's conclusion: "c̄" for "C",
// "ū" for "U", "p̄" otherwise.
std::string_view AttributeSymbol(std::string_view chartType);

// The written conclusion of an analysed variable chart: the capability text
// of its Cpk under the thresholds (or the no-tolerance text when `tol` fails
// the test) joined with the stability text of the points beyond both
// charts' limits and `ruleHits` violations. A one-sided tolerance puts the
// sentence naming its side first; a capability model (other than
// "normal") puts the sentence naming the model first and, when the model
// is not the normal law, grades on the model's Ppk.
std::string VariableConclusion(const Tolerances& tol, ToleranceTest test, const conclusion::Thresholds& thresholds,
                               const Result& chart, size_t ruleHits, const CapabilityModelFit* model = nullptr);

// A variable chart: "XR", "XS" and "MER" from the subgroups, any other type
// as X-MR of the values. Then the histogram (the values, or the subgroups
// joined in order; mu = x̄, sigma = σ̂), the status, the rule signals (upper
// chart with zone sigma (UCL − CL)/3, 0 when negative; lower chart without
// zones) and the conclusion: the capability text (or the no-tolerance text
// by the grading's test) joined with the stability text of the points beyond
// both charts' limits and the number of rules fired on both. The chart's own
// error is returned unchanged.
//
// Capability by the tolerance's sides (ToleranceSides): under the test
// UpperAboveLower, without a limit Cp, Cpk, Pp, Ppk and PpmExpected are NaN
// and Status is empty; with one limit Cp and Pp are NaN and the rest are
// judged on that limit. With a distribution other than "normal" the model
// is fitted to all individual values (FitCapabilityModel; a named model's
// error is returned); a model other than the normal law sets Cp and Cpk to
// NaN, Pp, Ppk and PpmExpected to the model's percentile figures and grades
// Status on its Ppk.
util::Result<ChartAnalysis> AnalyseVariableChart(const ChartInput& in, const Grading& grading);

// An attribute chart: "P" and "U" from the counts and the sample sizes, "NP"
// from the counts and the one sample size, any other type as the c chart of
// the counts; the rule signals of the points around the centre line (no
// zones) and the attribute conclusion. The chart's error is returned
// unchanged.
util::Result<AttributeAnalysis> AnalyseAttributeChart(const ChartInput& in, std::string_view ruleSet);

}  // namespace compute
