// The written conclusions ("Заключение") of control charts and gauge studies:
// fixed Russian sentences chosen by the computed figures. Pure functions of
// their arguments; none fails, every input (NaN and ±Inf included) gives a
// text. Numbers are written with a decimal comma, "—" where not showable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conclusion/thresholds.h"

namespace conclusion {

// Process capability graded by Cpk. A NaN or infinite Cpk gives the
// "cannot be judged" text whatever the thresholds; otherwise the thresholds
// pass normalizeThresholds and the first grade with cpk ≥ its threshold wins.
std::string ForCapability(double cpk, double excellent, double acceptable, double warning);
inline std::string ForCapability(double cpk, const Thresholds& t) {
  return ForCapability(cpk, t.Excellent, t.Acceptable, t.Warning);
}

// The sentence that says a one-sided tolerance was judged on its one limit.
enum class Side { Upper, Lower };
std::string ForOneSided(Side side);

// How the distribution model of a capability fitted (the caller decides).
enum class ModelFit { Good, Poor, NoneFitted };

// The sentence naming the distribution model a capability was judged on:
// for the normal law its p-value, for another model its title (ModelTitle
// of the computation), p-value and the Ppk it was graded on; then the
// poor-fit or no-fit warning when `fit` says so.
std::string ForModel(bool normal, std::string_view title, double pValue, double ppk, ModelFit fit);

// Process stability from the number of points beyond the limits (both charts
// together) and the number of rules that fired; negative counts count as 0.
std::string ForStability(int outOfLimits, int ruleHits);

// An attribute chart: the average level capabilityP (4 decimals) under the
// label ("CL" when blank; "p̄", "c̄" or "ū" from the callers) and the samples
// beyond the limits.
std::string ForAttribute(int outOfLimits, double capabilityP, std::string_view label);

// The figures of one gauge-study judgement.
struct GRRFigures {
  double PctGRR = 0;    // %GRR in percent (of TV or of the tolerance)
  std::string Verdict;  // "acceptable", "conditional", "unacceptable"; other: none
  int NdcFloor = 0;     // whole part of the number of distinct categories
  bool NdcOk = false;   // the ndc criterion is met (decided by the caller)
  std::string Base;     // what the percentage refers to, e.g. text::kBaseTolerance
};

// Measurement-system suitability by %GRR, verdict and ndc.
std::string ForGRR(const GRRFigures& f);

// The parts stripped of surrounding white space, blanks dropped, joined with
// one space.
std::string Join(const std::vector<std::string>& parts);

}  // namespace conclusion
