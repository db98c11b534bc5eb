#include "msa/bias.h"

#include <cmath>

#include "msa/errors.h"
#include "msa/student.h"

namespace msa {
namespace {

constexpr double kConfidence = 0.975;
constexpr int kSchemeMinN = 10;
constexpr double kPercent = 100;

}  // namespace

util::Result<BiasResult> ComputeBias(std::span<const double> values, const std::optional<Tolerance>& tol,
                                     double reference) {
  if (values.size() < 2) return ErrBiasN;
  if (!AllFinite(values) || !std::isfinite(reference)) return ErrNotFinite;
  if (auto st = ValidTol(tol); !st) return st.error();

  const double n = static_cast<double>(values.size());
  const MeanSD ms = ComputeMeanSD(values);
  BiasResult r;
  r.N = static_cast<int>(values.size());
  r.Mean = ms.Mean;
  r.SD = ms.Sd;
  r.TCrit = TQuantile(n - 1, kConfidence);
  r.Bias = ms.Mean - reference;
  r.SchemeOk = r.N >= kSchemeMinN;
  if (ms.Sd > 0) {
    r.SE = ms.Sd / std::sqrt(n);
    r.T = r.Bias / r.SE;
    r.CILo = r.Bias - r.TCrit * r.SE;
    r.CIHi = r.Bias + r.TCrit * r.SE;
    r.Significant = std::fabs(*r.T) > r.TCrit;
  } else {
    r.SE = 0;
    r.CILo = r.CIHi = r.Bias;
    r.Significant = r.Bias != 0;
  }
  if (tol) r.PctBiasTol = kPercent * std::fabs(r.Bias) / (tol->USL - tol->LSL);
  if (auto st = CheckFinite({r.Mean, r.Bias, r.SD, r.SE, r.TCrit, r.CILo, r.CIHi}, {r.T, r.PctBiasTol}); !st) {
    return st.error();
  }
  return r;
}

}  // namespace msa
