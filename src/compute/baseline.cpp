#include "compute/baseline.h"

#include <cmath>
#include <limits>
#include <vector>

#include "compute/charts.h"
#include "compute/errors.h"
#include "util/format.h"

namespace compute {

namespace {

// The kept positions as flags: true where a point is excluded.
util::Result<std::vector<bool>> excludedFlags(size_t points, std::span<const int64_t> excluded) {
  std::vector<bool> out(points, false);
  for (int64_t i : excluded) {
    if (i < 0 || static_cast<size_t>(i) >= points) {
      return util::errorf("%w: %d (точек в ряду: %d)", util::Error(ErrExcludedIndex), i, points);
    }
    if (out[static_cast<size_t>(i)]) return util::errorf("%w: %d", util::Error(ErrExcludedRepeated), i);
    out[static_cast<size_t>(i)] = true;
  }
  return out;
}

template <class T>
std::vector<T> kept(std::span<const T> all, const std::vector<bool>& out) {
  std::vector<T> v;
  v.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    if (!out[i]) v.push_back(all[i]);
  }
  return v;
}

// X-MR without the excluded values: x̄ of the kept values, MR̄ of the moving
// ranges whose both ends are kept.
util::Result<Result> xmrWithout(const ChartInput& in, const std::vector<bool>& out) {
  const std::vector<double> values = kept(in.values, out);
  auto r = ComputeXMR(values, in.tolerances);
  if (!r) return r.error();
  double sum = 0;
  size_t ranges = 0;
  for (size_t i = 1; i < in.values.size(); ++i) {
    if (out[i] || out[i - 1]) continue;
    sum += std::fabs(in.values[i] - in.values[i - 1]);
    ++ranges;
  }
  if (ranges == 0) return ErrBaselineTooFew;
  SetXMRLimits(*r, sum / static_cast<double>(ranges));
  return r;
}

FrozenLimits variableFigures(const Result& r, int points) {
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
  if (IsAttributeChart(in.chartType)) return in.counts.size();
  if (in.chartType == kChartXR || in.chartType == kChartXS || in.chartType == kChartMeR) {
    return in.subgroups != nullptr ? in.subgroups->size() : 0;
  }
  return in.values.size();
}

util::Result<FrozenLimits> FreezeLimits(const ChartInput& in, std::span<const int64_t> excluded) {
  const size_t points = ChartPoints(in);
  auto out = excludedFlags(points, excluded);
  if (!out) return out.error();
  const int left = static_cast<int>(points - excluded.size());
  if (left < kMinBaselinePoints) return ErrBaselineTooFew;

  if (IsAttributeChart(in.chartType)) {
    const std::vector<int64_t> counts = kept(in.counts, *out);
    const std::vector<int64_t> sizes = in.sampleSizes.size() == points
                                           ? kept(in.sampleSizes, *out)
                                           : std::vector<int64_t>(in.sampleSizes.begin(), in.sampleSizes.end());
    ChartInput reduced = in;
    reduced.counts = counts;
    reduced.sampleSizes = sizes;
    auto a = ComputeAttributeChart(reduced);
    if (!a) return a.error();
    FrozenLimits f;
    f.ChartType = a->ChartType;
    f.SubgroupSize = in.chartType == kChartNP ? static_cast<int>(in.sampleSize) : 0;
    f.CL = a->CapabilityP;
    f.Points = left;
    return f;
  }
  if (in.chartType == kChartXR || in.chartType == kChartXS || in.chartType == kChartMeR) {
    static const Subgroups none;
    const Subgroups& all = in.subgroups != nullptr ? *in.subgroups : none;
    Subgroups groups;
    groups.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
      if (!(*out)[i]) groups.push_back(all[i]);
    }
    ChartInput reduced = in;
    reduced.subgroups = &groups;
    auto r = ComputeVariableChart(reduced);
    if (!r) return r.error();
    return variableFigures(*r, left);
  }
  auto r = excluded.empty() ? ComputeVariableChart(in) : xmrWithout(in, *out);
  if (!r) return r.error();
  return variableFigures(*r, left);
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
