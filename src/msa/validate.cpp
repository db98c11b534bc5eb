#include "msa/validate.h"

#include <algorithm>
#include <cmath>

#include "msa/errors.h"

namespace msa {

double MeanOf(std::span<const double> values) {
  if (values.empty()) return 0;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  if (*lo == *hi) return *lo;
  double sum = 0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

MeanSD ComputeMeanSD(std::span<const double> values) {
  if (values.empty()) return {};
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  if (*lo == *hi) return {*lo, 0};
  const double mean = MeanOf(values);
  double ss = 0;
  for (double v : values) ss += (v - mean) * (v - mean);
  return {mean, std::sqrt(ss / static_cast<double>(values.size() - 1))};
}

util::Status ValidTol(const std::optional<Tolerance>& tol) {
  if (!tol) return {};
  if (!std::isfinite(tol->USL) || !std::isfinite(tol->LSL)) return ErrNotFinite;
  if (tol->USL <= tol->LSL) return ErrTolerance;
  return {};
}

util::Status CheckFinite(std::initializer_list<double> values, std::initializer_list<std::optional<double>> optionals) {
  for (double v : values) {
    if (!std::isfinite(v)) return ErrOverflow;
  }
  for (const auto& v : optionals) {
    if (v && !std::isfinite(*v)) return ErrOverflow;
  }
  return {};
}

bool AllFinite(std::span<const double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace msa
