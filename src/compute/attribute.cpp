#include "compute/attribute.h"

#include <cmath>

#include "compute/errors.h"
#include "compute/texts.h"

namespace compute {

namespace {

using Wide = __int128;  // exact sums of any number of 64-bit counts

util::Status CheckCounts(std::span<const std::int64_t> counts) {
  if (counts.size() < 2) return ErrAttrTooFew;
  for (std::int64_t c : counts) {
    if (c < 0) return ErrAttrNegative;
  }
  return {};
}

util::Status CheckSizes(std::span<const std::int64_t> counts, std::span<const std::int64_t> sizes,
                        bool countWithinSize) {
  if (sizes.size() != counts.size()) return ErrAttrSizes;
  for (size_t i = 0; i < counts.size(); ++i) {
    if (sizes[i] <= 0) return ErrAttrSizes;
    if (countWithinSize && counts[i] > sizes[i]) return ErrAttrOverCount;
  }
  return {};
}

Wide Sum(std::span<const std::int64_t> v) {
  Wide s = 0;
  for (std::int64_t x : v) s += x;
  return s;
}

// Adds point i with the limits centre ± half (the lower one only when it is
// not negative) and notes it when it lies beyond them.
void AddPoint(AttributeResult& r, double point, double centre, double half) {
  const double ucl = centre + half;
  const double lcl = centre - half;
  std::optional<double> lower;
  if (lcl >= 0) lower = lcl;
  if (point > ucl || (lower && point < *lower)) r.OutOfLimits.push_back(static_cast<int>(r.Points.size()));
  r.Points.push_back(point);
  r.UCL.push_back(ucl);
  r.LCL.push_back(lower);
}

AttributeResult Start(std::string_view type, size_t k) {
  AttributeResult r;
  r.ChartType = type;
  r.Points.reserve(k);
  r.UCL.reserve(k);
  r.LCL.reserve(k);
  return r;
}

}  // namespace

util::Result<AttributeResult> ComputeP(std::span<const std::int64_t> counts, std::span<const std::int64_t> sizes) {
  if (util::Status st = CheckCounts(counts); !st) return st.error();
  if (util::Status st = CheckSizes(counts, sizes, true); !st) return st.error();
  AttributeResult r = Start(kChartP, counts.size());
  const double pBar = static_cast<double>(Sum(counts)) / static_cast<double>(Sum(sizes));
  r.CL = pBar;
  r.CapabilityP = pBar;
  for (size_t i = 0; i < counts.size(); ++i) {
    const double n = static_cast<double>(sizes[i]);
    AddPoint(r, static_cast<double>(counts[i]) / n, pBar, 3 * std::sqrt(pBar * (1 - pBar) / n));
  }
  return r;
}

util::Result<AttributeResult> ComputeNP(std::span<const std::int64_t> counts, std::int64_t n) {
  if (util::Status st = CheckCounts(counts); !st) return st.error();
  if (n <= 0) return ErrAttrSizes;
  for (std::int64_t c : counts) {
    if (c > n) return ErrAttrOverCount;
  }
  AttributeResult r = Start(kChartNP, counts.size());
  const double dn = static_cast<double>(n);
  const double pBar = static_cast<double>(Sum(counts)) / static_cast<double>(static_cast<Wide>(counts.size()) * n);
  const double centre = dn * pBar;
  const double half = 3 * std::sqrt(dn * pBar * (1 - pBar));
  r.CL = centre;
  r.CapabilityP = pBar;
  for (std::int64_t c : counts) AddPoint(r, static_cast<double>(c), centre, half);
  return r;
}

util::Result<AttributeResult> ComputeC(std::span<const std::int64_t> counts) {
  if (util::Status st = CheckCounts(counts); !st) return st.error();
  AttributeResult r = Start(kChartC, counts.size());
  const double cBar = static_cast<double>(Sum(counts)) / static_cast<double>(counts.size());
  const double half = 3 * std::sqrt(cBar);
  r.CL = cBar;
  r.CapabilityP = cBar;
  for (std::int64_t c : counts) AddPoint(r, static_cast<double>(c), cBar, half);
  if (cBar < 5) r.AdequacyMsg = text::kAdequacyC;
  return r;
}

util::Result<AttributeResult> ComputeU(std::span<const std::int64_t> counts, std::span<const std::int64_t> sizes) {
  if (util::Status st = CheckCounts(counts); !st) return st.error();
  if (util::Status st = CheckSizes(counts, sizes, false); !st) return st.error();
  AttributeResult r = Start(kChartU, counts.size());
  const double uBar = static_cast<double>(Sum(counts)) / static_cast<double>(Sum(sizes));
  r.CL = uBar;
  r.CapabilityP = uBar;
  for (size_t i = 0; i < counts.size(); ++i) {
    const double n = static_cast<double>(sizes[i]);
    AddPoint(r, static_cast<double>(counts[i]) / n, uBar, 3 * std::sqrt(uBar / n));
  }
  return r;
}

}  // namespace compute
