#include <algorithm>
#include <cmath>

#include "compute/overall.h"

namespace compute {

namespace {

constexpr double kSqrt2Pi = 2.5066282746310002;

int Sturges(size_t m) { return static_cast<int>(std::ceil(std::log2(static_cast<double>(m)) + 1)); }

}  // namespace

Histogram BuildHistogram(std::span<const double> values, int bins, double mu, double sigma) {
  Histogram h;
  if (values.empty()) return h;
  const int m = static_cast<int>(values.size());
  const auto [loIt, hiIt] = std::minmax_element(values.begin(), values.end());
  const double lo = *loIt;
  const double hi = *hiIt;

  if (lo == hi) {
    h.BinCount = 1;
    h.Bins = std::vector<Bin>{{lo - 0.5, lo + 0.5, m}};
    return h;
  }

  int k = bins > 0 ? bins : Sturges(values.size());
  k = std::clamp(k, 1, kMaxHistogramBins);
  const double w = (hi - lo) / k;
  std::vector<Bin> out(k);
  for (int i = 0; i < k; ++i) {
    out[i].Lo = lo + i * w;
    out[i].Hi = lo + (i + 1) * w;
  }
  for (double x : values) {
    const double q = (x - lo) / w;
    // floor(q) capped to 0 … k−1; the tests also catch NaN before the cast.
    const int idx = q >= k - 1 ? k - 1 : (q > 0 ? static_cast<int>(q) : 0);
    ++out[idx].Count;
  }
  h.BinCount = k;
  h.Bins = std::move(out);

  if (sigma > 0) {
    const double x0 = std::min(lo, mu - 3 * sigma);
    const double x1 = std::max(hi, mu + 3 * sigma);
    const int last = kNormalCurvePoints - 1;
    std::vector<NormalPoint> curve(kNormalCurvePoints);
    for (int j = 0; j < kNormalCurvePoints; ++j) {
      const double x = x0 + j * (x1 - x0) / last;
      const double d = x - mu;
      curve[j] = {x, m * w * std::exp(-(d * d) / (2 * sigma * sigma)) / (kSqrt2Pi * sigma)};
    }
    h.Normal = std::move(curve);
  }
  return h;
}

}  // namespace compute
