// Bias study: repeated measurements of one reference part. Pure.
#pragma once

#include <optional>
#include <span>

#include "msa/validate.h"
#include "util/error.h"

namespace msa {

struct BiasResult {
  int N = 0;
  double Mean = 0;
  double Bias = 0;          // mean − reference
  double SD = 0;            // sample standard deviation
  double SE = 0;            // sd / √n; 0 when sd = 0
  std::optional<double> T;  // bias / SE; absent when sd = 0
  double TCrit = 0;         // t(0.975; n − 1)
  double CILo = 0;
  double CIHi = 0;
  bool Significant = false;
  bool SchemeOk = false;             // n ≥ 10
  std::optional<double> PctBiasTol;  // |bias| as % of the tolerance width
};

// Errors: fewer than 2 values → ErrBiasN; a value or the reference NaN or
// infinite → ErrNotFinite; the errors of validTol; ErrOverflow.
util::Result<BiasResult> ComputeBias(std::span<const double> values, const std::optional<Tolerance>& tol,
                                     double reference);

}  // namespace msa
