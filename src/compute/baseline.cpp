#include "compute/baseline.h"

#include <cmath>
#include <limits>
#include <vector>

#include "compute/charts.h"
#include "compute/errors.h"
#include "util/format.h"

namespace compute {

namespace {

// The Kept positions as flags: true where a point is excluded.
util::Result<std::vector<bool>> ExcludedFlags(size_t points, std::span<const int64_t> excluded) {
  std::vector<bool> out(points, false);
  for (int64_t i : excluded) {
    if (i < 0 || static_cast<size_t>(i) >= points) {
      return util::Errorf("%w: %d (точек в ряду: %d)", util::Error(ErrExcludedIndex), i, points);
    }
    if (out[static_cast<size_t>(i)]) return util::Errorf("%w: %d", util::Error(ErrExcludedRepeated), i);
    out[static_cast<size_t>(i)] = true;
  }
  return out;
}

template <class T>
std::vector<T> Kept(std::span<const T> all, const std::vector<bool>& out) {
  std::vector<T> v;
  v.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    if (!out[i]) v.push_back(all[i]);
  }
  return v;
}

// X-MR without the excluded values: x̄ of the Kept values, MR̄ of the moving
// ranges whose both ends are Kept.
util::Result<Result> XmrWithout(const ChartInput& in, const std::vector<bool>& out) {
  const std::vector<double> values = Kept(in.Values, out);
  auto r = ComputeXMR(values, in.Tolerance);
  if (!r) return r.error();
  double sum = 0;
  size_t ranges = 0;
  for (size_t i = 1; i < in.Values.size(); ++i) {
    if (out[i] || out[i - 1]) continue;
    sum += std::fabs(in.Values[i] - in.Values[i - 1]);
    ++ranges;
  }
  if (ranges == 0) return ErrBaselineTooFew;
  SetXMRLimits(*r, sum / static_cast<double>(ranges));
  return r;
}

FrozenLimits VariableFigures(const Result& r, int points) {
  FrozenLimits f;
  f.ChartType = r.ChartType;
  f.SubgroupSize = r.N;
  f.CL = r.XBar;
  f.Sigma = r.SigmaHat;
  f.UCL = r.UCLX;
  f.LCL = r.LCLX;
  f.CLR = r.RBar;
  f.UCLR = r.UCLR;
  f.LCLR = r.LCLR;
  f.Points = points;
  return f;
}

}  // namespace

size_t ChartPoints(const ChartInput& in) {
  if (IsAttributeChart(in.ChartType)) return in.Counts.size();
  if (in.ChartType == kChartXR || in.ChartType == kChartXS || in.ChartType == kChartMeR) {
    return in.SubgroupValues != nullptr ? in.SubgroupValues->size() : 0;
  }
  return in.Values.size();
}

util::Result<FrozenLimits> FreezeLimits(const ChartInput& in, std::span<const int64_t> excluded) {
  const size_t points = ChartPoints(in);
  auto out = ExcludedFlags(points, excluded);
  if (!out) return out.error();
  const int left = static_cast<int>(points - excluded.size());
  if (left < kMinBaselinePoints) return ErrBaselineTooFew;

  if (IsAttributeChart(in.ChartType)) {
    const std::vector<int64_t> counts = Kept(in.Counts, *out);
    const std::vector<int64_t> sizes = in.SampleSizes.size() == points
                                           ? Kept(in.SampleSizes, *out)
                                           : std::vector<int64_t>(in.SampleSizes.begin(), in.SampleSizes.end());
    ChartInput reduced = in;
    reduced.Counts = counts;
    reduced.SampleSizes = sizes;
    auto a = ComputeAttributeChart(reduced);
    if (!a) return a.error();
    FrozenLimits f;
    f.ChartType = a->ChartType;
    f.SubgroupSize = in.ChartType == kChartNP ? static_cast<int>(in.SampleSize) : 0;
    f.CL = a->CapabilityP;
    f.Points = left;
    return f;
  }
  if (in.ChartType == kChartXR || in.ChartType == kChartXS || in.ChartType == kChartMeR) {
    static const Subgroups none;
    const Subgroups& all = in.SubgroupValues != nullptr ? *in.SubgroupValues : none;
    Subgroups groups;
    groups.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
      if (!(*out)[i]) groups.push_back(all[i]);
    }
    ChartInput reduced = in;
    reduced.SubgroupValues = &groups;
    auto r = ComputeVariableChart(reduced);
    if (!r) return r.error();
    return VariableFigures(*r, left);
  }
  auto r = excluded.empty() ? ComputeVariableChart(in) : XmrWithout(in, *out);
  if (!r) return r.error();
  return VariableFigures(*r, left);
}

void ApplyFrozenLimits(Result& r, const FrozenLimits& fixed) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  r.XBar = fixed.CL;
  r.UCLX = fixed.UCL.value_or(kNaN);
  r.LCLX = fixed.LCL.value_or(kNaN);
  r.RBar = fixed.CLR.value_or(kNaN);
  r.UCLR = fixed.UCLR.value_or(kNaN);
  r.LCLR = fixed.LCLR;
  MarkBeyondLimits(r);
}

}  // namespace compute
