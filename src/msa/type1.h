// Type-1 study: gauge capability indices Cg and Cgk of repeated measurements
// of one reference part against the tolerance. Pure.
#pragma once

#include <optional>
#include <span>

#include "util/error.h"

namespace msa {

// Defaults for k (share of the tolerance) and l (spread width in standard
// deviations), used when the given value is 0 or negative.
inline constexpr double kType1DefaultK = 0.2;
inline constexpr double kType1DefaultL = 6;

struct Type1Result {
  int N = 0;
  double Mean = 0;
  double Bias = 0;  // mean − reference
  double SD = 0;
  double K = 0;
  double L = 0;
  std::optional<double> Cg;   // absent when sd = 0
  std::optional<double> Cgk;  // absent when sd = 0
  bool CgOk = false;          // Cg ≥ 1.33
  bool CgkOk = false;         // Cgk ≥ 1.33
  std::optional<double> T;    // t of the bias; absent when sd = 0
  double TCrit = 0;           // t(0.975; n − 1)
  bool BiasSignificant = false;
  bool SchemeOk = false;              // n ≥ 25
  bool PerfectRepeatability = false;  // sd = 0
};

// Errors: fewer than 2 values → ErrType1N; a value, the reference, k or l NaN
// or infinite → ErrNotFinite; USL/LSL as validTol; ErrOverflow.
util::Result<Type1Result> ComputeType1(std::span<const double> values, double reference, double usl, double lsl,
                                       double k, double l);

}  // namespace msa
