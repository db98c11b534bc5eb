// Stability study: a control chart of repeated measurements of a reference
// part over time, judged by its limits and the run rules. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute/types.h"
#include "util/error.h"

namespace msa {

// One signal of instability on the upper ("X") or lower ("R") chart.
struct StabilitySignal {
  std::string Series;  // "X" or "R"
  std::string Rule;    // "LIMIT" or a run-rule code
  std::string Desc;
  std::vector<int> Indices;  // positions from 0 in that series
};

struct StabilityResult {
  compute::Result Chart;  // capability members NaN, Status empty, no normality
  int GroupCount = 0;
  int TrialsPerGroup = 0;
  std::optional<double> Reference;       // echoed; enters no computation
  bool SchemeOk = false;                 // at least 20 groups
  bool Stable = false;                   // no signal at all
  std::vector<StabilitySignal> Signals;  // limits X, limits R, rules X, rules R
};

// The signal texts of the limit checks.
inline constexpr std::string_view kSignalLimit = "LIMIT";
inline constexpr std::string_view kSignalLimitDescX = "выход за контрольные границы";
inline constexpr std::string_view kSignalLimitDescR = "выход за контрольные границы карты размахов";

// Groups of 1 value give an X-MR chart, larger groups an X̄-R chart; the run
// rules of `ruleSet` (as compute::DetectRules selects it) are applied to
// both series. Errors: fewer than 2 groups, a first group of size outside
// 1 … 10 or a group of another size → ErrStabilityDims; groups examined in
// order, a value NaN or infinite → ErrNotFinite (a wrongly sized group met
// first gives the size error); then a reference NaN or infinite →
// ErrNotFinite; chart errors unchanged; chart figures that overflow →
// ErrOverflow.
util::Result<StabilityResult> ComputeStability(const std::vector<std::vector<double>>& groups,
                                               std::optional<double> reference, std::string_view ruleSet);

}  // namespace msa
