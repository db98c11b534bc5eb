// The statistics every variable chart shares once its limits are known: the
// overall indices Pp and Ppk, the expected nonconforming rate, the
// Anderson–Darling normality test and the histogram with its normal curve.
//
// Pure functions; none fails. Degenerate inputs give the documented special
// values (NaN or ±Inf indices, a test marked not performed, a one-bin
// histogram).
#pragma once

#include <span>

#include "compute/types.h"

namespace compute {

// The critical value of the corrected Anderson–Darling statistic.
inline constexpr double kADCritical = 0.752;
// The smallest sample the normality test is run on.
inline constexpr int kADMinValues = 8;
// The most bins BuildHistogram draws, whatever is asked for (a request for
// billions of bins would otherwise exhaust memory).
inline constexpr int kMaxHistogramBins = 10000;
// Points of the fitted normal curve.
inline constexpr int kNormalCurvePoints = 65;

// Sets Pp, Ppk, PpmExpected and Normality of `result` from all individual
// values (mean, sample standard deviation s with divisor m − 1, 0 for fewer
// than 2 values) and the tolerance; changes nothing else. With s = 0 the
// indices are ±Inf or NaN and PpmExpected is NaN. A one-sided tolerance has
// Pp NaN, Ppk the index of its one limit and PpmExpected that limit's tail.
void FillOverall(Result& result, std::span<const double> values, const Tolerances& tol);

// Expected nonconforming parts per million from the two one-sided indices:
// each side contributes the normal tail beyond 3·I sigmas, evaluated as
// 1 − (1 + erf(3I/√2))/2 (0 for I = +Inf; exactly 0 too once erf rounds to
// 1, from I ≈ 2.8); a NaN index gives NaN.
double PpmFromIndices(double ppu, double ppl);

// ln Φ(x), with Φ(x) = erfc(−x/√2)/2 raised to 1e-300 when smaller.
double LogPhi(double x);

// The Anderson–Darling test with the small-sample correction
// A²* = A²·(1 + 0.75/n + 2.25/n²), normal when A²* ≤ 0.752. Not performed
// (Normal true, A2Star 0, a Note) for fewer than 8 values or when all values
// are equal. Non-finite values (never from JSON) give A2Star NaN, not normal.
// Orders a copy of the values (radix sort: linear time).
NormalityCheck AndersonDarling(std::span<const double> values);

// The histogram of the values in `bins` equal bins (0 or less: Sturges' rule
// ⌈log₂ m + 1⌉; at most kMaxHistogramBins), and the normal curve of centre mu
// and sigma scaled to counts per bin (65 points spanning at least the data
// range and mu ± 3·sigma; absent when sigma ≤ 0). No values: BinCount 0 and
// both lists absent. All values equal: one bin of width 1 centred on them and
// no curve.
Histogram BuildHistogram(std::span<const double> values, int bins, double mu, double sigma);

}  // namespace compute
