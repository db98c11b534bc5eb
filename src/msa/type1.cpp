#include "msa/type1.h"

#include <cmath>

#include "msa/errors.h"
#include "msa/student.h"
#include "msa/validate.h"

namespace msa {
namespace {

constexpr double kConfidence = 0.975;
constexpr int kSchemeMinN = 25;
constexpr double kMinIndex = 1.33;

}  // namespace

util::Result<Type1Result> ComputeType1(std::span<const double> values, double reference, double usl, double lsl,
                                       double k, double l) {
  if (values.size() < 2) return ErrType1N;
  if (!AllFinite(values) || !std::isfinite(reference) || !std::isfinite(k) || !std::isfinite(l)) {
    return ErrNotFinite;
  }
  if (auto st = ValidTol(Tolerance{usl, lsl}); !st) return st.error();
  if (k <= 0) k = kType1DefaultK;
  if (l <= 0) l = kType1DefaultL;

  const double n = static_cast<double>(values.size());
  const MeanSD ms = ComputeMeanSD(values);
  Type1Result r;
  r.N = static_cast<int>(values.size());
  r.Mean = ms.Mean;
  r.SD = ms.Sd;
  r.K = k;
  r.L = l;
  r.TCrit = TQuantile(n - 1, kConfidence);
  r.Bias = ms.Mean - reference;
  r.SchemeOk = r.N >= kSchemeMinN;

  const double w = k * (usl - lsl);
  const double absBias = std::fabs(r.Bias);
  if (ms.Sd > 0) {
    r.Cg = w / (l * ms.Sd);
    r.Cgk = (w / 2 - absBias) / ((l / 2) * ms.Sd);
    r.CgOk = *r.Cg >= kMinIndex;
    r.CgkOk = *r.Cgk >= kMinIndex;
    r.T = r.Bias / (ms.Sd / std::sqrt(n));
    r.BiasSignificant = std::fabs(*r.T) > r.TCrit;
  } else {
    r.PerfectRepeatability = true;
    r.CgOk = true;
    r.CgkOk = w / 2 >= absBias;
    r.BiasSignificant = r.Bias != 0;
  }
  if (auto st = CheckFinite({r.Mean, r.Bias, r.SD, r.K, r.L, r.TCrit}, {r.Cg, r.Cgk, r.T}); !st) {
    return st.error();
  }
  return r;
}

}  // namespace msa
