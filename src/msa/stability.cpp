#include "msa/stability.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "compute/charts.h"
#include "compute/rules.h"
#include "msa/errors.h"
#include "msa/validate.h"

namespace msa {
namespace {

constexpr size_t kMinGroups = 2;
constexpr size_t kMaxGroupSize = 10;
constexpr int kSchemeMinGroups = 20;

util::Status ValidateGroups(const std::vector<std::vector<double>>& groups, std::optional<double> reference) {
  if (groups.size() < kMinGroups) return ErrStabilityDims;
  const size_t n = groups[0].size();
  if (n < 1 || n > kMaxGroupSize) return ErrStabilityDims;
  for (const auto& g : groups) {
    if (g.size() != n) return ErrStabilityDims;
    if (!AllFinite(g)) return ErrNotFinite;
  }
  if (reference && !std::isfinite(*reference)) return ErrNotFinite;
  return {};
}

bool ChartFinite(const compute::Result& c) {
  return AllFinite(c.XValues) && AllFinite(c.RValues) &&
         CheckFinite({c.XBar, c.UCLX, c.LCLX, c.RBar, c.UCLR, c.SigmaHat}, {c.LCLR}).ok();
}

}  // namespace

util::Result<StabilityResult> ComputeStability(const std::vector<std::vector<double>>& groups,
                                               std::optional<double> reference, std::string_view ruleSet) {
  if (auto st = ValidateGroups(groups, reference); !st) return st.error();

  const compute::Tolerances none{};
  const size_t n = groups[0].size();
  util::Result<compute::Result> chart = [&]() {
    if (n == 1) {
      std::vector<double> values;
      values.reserve(groups.size());
      for (const auto& g : groups) values.push_back(g[0]);
      return compute::ComputeXMR(values, none);
    }
    return compute::ComputeXR(groups, none);
  }();
  if (!chart) return chart.error();

  StabilityResult r;
  r.Chart = std::move(*chart);
  compute::Result& c = r.Chart;
  if (!ChartFinite(c)) return ErrOverflow;

  // A stability chart is not judged for capability.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  c.Cp = c.Cpk = c.Pp = c.Ppk = c.PpmExpected = kNaN;
  c.Status.clear();
  c.Normality = compute::NormalityCheck{};
  c.Histogram = compute::Histogram{};

  const double zone = std::max(0.0, (c.UCLX - c.XBar) / 3);
  c.RuleHitsX = compute::DetectRules(c.XValues, ruleSet, c.XBar, zone);
  c.RuleHitsR = compute::DetectRules(c.RValues, ruleSet, c.RBar, 0);

  if (!c.OutOfLimitsX.empty()) {
    r.Signals.push_back({"X", std::string(kSignalLimit), std::string(kSignalLimitDescX), c.OutOfLimitsX});
  }
  if (!c.OutOfLimitsR.empty()) {
    r.Signals.push_back({"R", std::string(kSignalLimit), std::string(kSignalLimitDescR), c.OutOfLimitsR});
  }
  for (const auto& h : c.RuleHitsX) r.Signals.push_back({"X", h.Rule, h.Desc, h.Indices});
  for (const auto& h : c.RuleHitsR) r.Signals.push_back({"R", h.Rule, h.Desc, h.Indices});

  r.GroupCount = static_cast<int>(groups.size());
  r.TrialsPerGroup = static_cast<int>(n);
  r.Reference = reference;
  r.SchemeOk = r.GroupCount >= kSchemeMinGroups;
  r.Stable = r.Signals.empty();
  return r;
}

}  // namespace msa
