#include "msa/linearity.h"

#include <algorithm>
#include <cmath>

#include "msa/errors.h"
#include "msa/student.h"
#include "msa/validate.h"

namespace msa {
namespace {

constexpr double kConfidence = 0.975;
constexpr size_t kSchemeMinParts = 5;
constexpr size_t kSchemeMinPerPart = 10;

}  // namespace

util::Result<LinearityResult> ComputeLinearity(std::span<const LinearityPart> parts) {
  std::vector<double> refs;
  size_t n = 0;
  size_t minCount = 0;
  for (const auto& part : parts) {
    if (part.Values.empty()) return ErrLinEmpty;
    if (std::find(refs.begin(), refs.end(), part.Reference) == refs.end()) {
      refs.push_back(part.Reference);
    }
    minCount = n == 0 ? part.Values.size() : std::min(minCount, part.Values.size());
    n += part.Values.size();
  }
  if (refs.size() < 2 || n < 3) return ErrLinParts;
  for (const auto& part : parts) {
    if (!std::isfinite(part.Reference) || !AllFinite(part.Values)) return ErrNotFinite;
  }

  // One point per measurement: x = reference, y = value − reference.
  std::vector<double> xs;
  std::vector<double> ys;
  xs.reserve(n);
  ys.reserve(n);
  LinearityResult r;
  for (const auto& part : parts) {
    std::vector<double> bias;
    bias.reserve(part.Values.size());
    for (double v : part.Values) {
      xs.push_back(part.Reference);
      ys.push_back(v - part.Reference);
      bias.push_back(v - part.Reference);
    }
    r.PartBias.push_back(MeanOf(bias));
  }

  const double N = static_cast<double>(n);
  const double xBar = MeanOf(xs);
  const double yBar = MeanOf(ys);
  double sxx = 0;
  double sxy = 0;
  for (size_t i = 0; i < n; ++i) {
    sxx += (xs[i] - xBar) * (xs[i] - xBar);
    sxy += (xs[i] - xBar) * (ys[i] - yBar);
  }
  r.N = static_cast<int>(n);
  r.DF = r.N - 2;
  r.Slope = sxy / sxx;
  r.Intercept = yBar - r.Slope * xBar;
  double ssRes = 0;
  for (size_t i = 0; i < n; ++i) {
    const double e = ys[i] - (r.Slope * xs[i] + r.Intercept);
    ssRes += e * e;
  }
  r.S = std::sqrt(ssRes / (N - 2));
  r.TCrit = TQuantile(N - 2, kConfidence);
  r.SchemeOk = parts.size() >= kSchemeMinParts && minCount >= kSchemeMinPerPart;

  if (r.S > 0) {
    r.SESlope = r.S / std::sqrt(sxx);
    r.SEIntercept = r.S * std::sqrt(1 / N + xBar * xBar / sxx);
    r.TSlope = r.Slope / r.SESlope;
    r.TIntercept = r.Intercept / r.SEIntercept;
    r.LinearityOk = std::fabs(*r.TSlope) <= r.TCrit;
    r.BiasOk = std::fabs(*r.TIntercept) <= r.TCrit;
  } else {
    // Every point on the line: a zero coefficient is plainly not
    // significant; any other one has no finite t.
    if (r.Slope == 0) {
      r.TSlope = 0;
      r.LinearityOk = true;
    }
    if (r.Intercept == 0) {
      r.TIntercept = 0;
      r.BiasOk = true;
    }
  }
  if (auto st = CheckFinite({r.Slope, r.Intercept, r.S, r.SESlope, r.SEIntercept, r.TCrit}, {r.TSlope, r.TIntercept});
      !st) {
    return st.error();
  }
  for (double b : r.PartBias) {
    if (!std::isfinite(b)) return ErrOverflow;
  }
  return r;
}

}  // namespace msa
