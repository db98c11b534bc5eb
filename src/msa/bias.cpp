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
  if (!allFinite(values) || !std::isfinite(reference)) return ErrNotFinite;
  if (auto st = validTol(tol); !st) return st.error();

  const double n = static_cast<double>(values.size());
  const MeanSD ms = meanSD(values);
  BiasResult r;
  r.N = static_cast<int>(values.size());
  r.Mean = ms.mean;
  r.SD = ms.sd;
  r.TCrit = tQuantile(n - 1, kConfidence);
  r.Bias = ms.mean - reference;
  r.SchemeOk = r.N >= kSchemeMinN;
  if (ms.sd > 0) {
    r.SE = ms.sd / std::sqrt(n);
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
  if (auto st = checkFinite({r.Mean, r.Bias, r.SD, r.SE, r.TCrit, r.CILo, r.CIHi}, {r.T, r.PctBiasTol}); !st) {
    return st.error();
  }
  return r;
}

}  // namespace msa
