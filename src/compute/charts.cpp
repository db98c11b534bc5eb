#include "compute/charts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "compute/capability.h"
#include "compute/coefficients.h"
#include "compute/errors.h"
#include "compute/moments.h"
#include "compute/overall.h"

namespace compute {

namespace {

constexpr int kMaxSubgroupXS = 25;

// The common subgroup size: the size of the first subgroup, which must lie in
// lo … hi and be shared by every subgroup; `bad` otherwise.
util::Result<int> SubgroupSize(const Subgroups& subgroups, size_t lo, size_t hi, const util::ErrorClass& bad) {
  if (subgroups.empty()) return ErrEmptyInput;
  const size_t n = subgroups.front().size();
  if (n < lo || n > hi) return bad;
  for (const std::vector<double>& g : subgroups) {
    if (g.size() != n) return bad;
  }
  return static_cast<int>(n);
}

double Range(std::span<const double> v) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return *hi - *lo;
}

std::vector<double> Joined(const Subgroups& subgroups) {
  std::vector<double> all;
  all.reserve(subgroups.size() * subgroups.front().size());
  for (const std::vector<double>& g : subgroups) all.insert(all.end(), g.begin(), g.end());
  return all;
}

// The steps after the limits: Cp, Cpk, status, positions beyond the limits
// and the overall statistics.
Result Finish(Result r, std::span<const double> values, const Tolerances& tol) {
  // A one-sided tolerance has no Cp; its Cpk is the index of its one limit.
  r.Cp = tol.HasUSL && tol.HasLSL ? (tol.USL - tol.LSL) / (6 * r.SigmaHat) : std::numeric_limits<double>::quiet_NaN();
  r.Cpk = SidedMin(tol, (tol.USL - r.XBar) / (3 * r.SigmaHat), (r.XBar - tol.LSL) / (3 * r.SigmaHat));
  r.Status = GradeCpk(r.Cpk, 1.67, 1.33, 1.00);
  for (size_t i = 0; i < r.XValues.size(); ++i) {
    const double x = r.XValues[i];
    if (x > r.UCLX || x < r.LCLX) r.OutOfLimitsX.push_back(static_cast<int>(i));
  }
  for (size_t i = 0; i < r.RValues.size(); ++i) {
    const double v = r.RValues[i];
    if (v > r.UCLR || (r.LCLR && v < *r.LCLR)) r.OutOfLimitsR.push_back(static_cast<int>(i));
  }
  FillOverall(r, values, tol);
  return r;
}

// Insertion sort of a subgroup (at most 10 values).
void SortSmall(double* v, int n) {
  for (int i = 1; i < n; ++i) {
    const double x = v[i];
    int j = i;
    for (; j > 0 && v[j - 1] > x; --j) v[j] = v[j - 1];
    v[j] = x;
  }
}

// Limits shared by the two range charts (X̄-R and Me-R) on the lower chart.
void RangeChartLimits(Result& r, const Coeff& c) {
  r.SigmaHat = r.RBar / c.D2;
  r.UCLR = c.D4 * r.RBar;
  if (c.D3 > 0) r.LCLR = c.D3 * r.RBar;
  r.RLabel = std::string("R");  // move-assigned: g++ 12 -O3 misreads a literal assignment (-Wrestrict)
}

}  // namespace

double Median(std::span<const double> values) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  // A NaN has no place in an order (and would break the sort's invariants).
  for (double x : values) {
    if (std::isnan(x)) return x;
  }
  std::vector<double> v(values.begin(), values.end());
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

util::Result<Result> ComputeXMR(std::span<const double> values, const Tolerances& tol) {
  if (values.size() < 2) return ErrTooFewValues;
  const Coeff& c = Coefficients.At(2);
  Result r;
  r.ChartType = kChartXMR;
  r.N = 1;
  r.XValues.assign(values.begin(), values.end());
  r.RValues.reserve(values.size() - 1);
  for (size_t i = 1; i < values.size(); ++i) r.RValues.push_back(std::fabs(values[i] - values[i - 1]));
  r.XBar = detail::Mean(values);
  r.RBar = detail::Mean(r.RValues);
  r.SigmaHat = r.RBar / c.D2;
  r.UCLX = r.XBar + c.E2 * r.RBar;
  r.LCLX = r.XBar - c.E2 * r.RBar;
  r.UCLR = c.D4 * r.RBar;
  r.RLabel = "MR";
  return Finish(std::move(r), values, tol);
}

util::Result<Result> ComputeXR(const Subgroups& subgroups, const Tolerances& tol) {
  util::Result<int> n = SubgroupSize(subgroups, SizeTable<Coeff>::kFirst, SizeTable<Coeff>::kLast, ErrUnsupportedN);
  if (!n) return n.error();
  const Coeff& c = Coefficients.At(*n);
  Result r;
  r.ChartType = kChartXR;
  r.N = *n;
  r.XValues.reserve(subgroups.size());
  r.RValues.reserve(subgroups.size());
  for (const std::vector<double>& g : subgroups) {
    r.XValues.push_back(detail::Mean(g));
    r.RValues.push_back(Range(g));
  }
  r.XBar = detail::Mean(r.XValues);
  r.RBar = detail::Mean(r.RValues);
  r.UCLX = r.XBar + c.A2 * r.RBar;
  r.LCLX = r.XBar - c.A2 * r.RBar;
  RangeChartLimits(r, c);
  const std::vector<double> all = Joined(subgroups);
  return Finish(std::move(r), all, tol);
}

util::Result<Result> ComputeXS(const Subgroups& subgroups, const Tolerances& tol) {
  util::Result<int> n = SubgroupSize(subgroups, 2, kMaxSubgroupXS, ErrUnsupportedNXS);
  if (!n) return n.error();
  const double c4 = C4(*n);
  Result r;
  r.ChartType = kChartXS;
  r.N = *n;
  r.XValues.reserve(subgroups.size());
  r.RValues.reserve(subgroups.size());
  for (const std::vector<double>& g : subgroups) {
    const double m = detail::Mean(g);
    r.XValues.push_back(m);
    r.RValues.push_back(detail::SampleSD(g, m));
  }
  r.XBar = detail::Mean(r.XValues);
  r.RBar = detail::Mean(r.RValues);
  r.SigmaHat = r.RBar / c4;
  const double halfX = 3 * r.RBar / (c4 * std::sqrt(static_cast<double>(*n)));
  r.UCLX = r.XBar + halfX;
  r.LCLX = r.XBar - halfX;
  const double halfS = 3 * (r.RBar / c4) * std::sqrt(1 - c4 * c4);
  r.UCLR = r.RBar + halfS;
  if (const double lcl = r.RBar - halfS; lcl >= 0) r.LCLR = lcl;
  r.RLabel = std::string("S");
  const std::vector<double> all = Joined(subgroups);
  return Finish(std::move(r), all, tol);
}

util::Result<Result> ComputeMeR(const Subgroups& subgroups, const Tolerances& tol) {
  util::Result<int> n = SubgroupSize(subgroups, SizeTable<Coeff>::kFirst, SizeTable<Coeff>::kLast, ErrUnsupportedN);
  if (!n) return n.error();
  const Coeff& c = Coefficients.At(*n);
  const double aTilde2 = ATilde2.At(*n);
  Result r;
  r.ChartType = kChartMeR;
  r.N = *n;
  r.XValues.reserve(subgroups.size());
  r.RValues.reserve(subgroups.size());
  std::array<double, SizeTable<Coeff>::kLast> buf;
  for (const std::vector<double>& g : subgroups) {
    std::copy(g.begin(), g.end(), buf.begin());
    SortSmall(buf.data(), *n);
    const int m = *n / 2;
    r.XValues.push_back(*n % 2 == 1 ? buf[m] : (buf[m - 1] + buf[m]) / 2);
    r.RValues.push_back(buf[*n - 1] - buf[0]);
  }
  r.XBar = detail::Mean(r.XValues);
  r.RBar = detail::Mean(r.RValues);
  r.UCLX = r.XBar + aTilde2 * r.RBar;
  r.LCLX = r.XBar - aTilde2 * r.RBar;
  RangeChartLimits(r, c);
  const std::vector<double> all = Joined(subgroups);
  return Finish(std::move(r), all, tol);
}

}  // namespace compute
