// The Anderson–Darling statistic of a sample against a fitted model and its
// p-value for the model's family.
//
//   A² = −n − (1/n)·Σ (2i − 1)·[ln F(x(i)) + ln(1 − F(x(n+1−i)))]
//
// with F the fitted model's distribution function (models.h), both tails
// read directly and floored at 1e-300 before the logarithm.
//
// p-values (D'Agostino & Stephens, "Goodness-of-Fit Techniques", 1986):
//   normal family — normal, lognormal, Box–Cox, Johnson (their values
//     transformed to a normal law) and folded normal (an approximation: no
//     table exists for it with both parameters estimated): Table 4.9,
//     A* = A²·(1 + 0.75/n + 2.25/n²),
//       A* ≥ 0.6:        p = exp(1.2937 − 5.709A* + 0.0186A*²)
//       0.34 ≤ A* < 0.6: p = exp(0.9177 − 4.279A* − 1.38A*²)
//       0.2 ≤ A* < 0.34: p = 1 − exp(−8.318 + 42.796A* − 59.938A*²)
//       A* < 0.2:        p = 1 − exp(−13.436 + 101.14A* − 223.73A*²)
//     (0 from A* ≥ 153, where the first line turns upward);
//   Weibull — Table 4.17 (both parameters estimated) as the formula of
//     Lawless ("Statistical Models and Methods for Lifetime Data", 2003),
//     A* = A²·(1 + 0.2/√n), p = 1/(1 + exp(−0.10 + 1.24·ln A* + 4.48·A*));
//   Rayleigh — x² of a Rayleigh law is exponential with the same fitted
//     distribution function, so the exponential table with the scale
//     estimated applies exactly: Table 4.14, A* = A²·(1 + 0.6/n),
//       A* < 0.26:        p = 1 − exp(−12.2204 + 67.459A* − 110.3A*²)
//       0.26 ≤ A* < 0.51: p = 1 − exp(−6.1327 + 20.218A* − 18.663A*²)
//       0.51 ≤ A* < 0.95: p = exp(0.9209 − 3.353A* + 0.300A*²)
//       A* ≥ 0.95:        p = exp(0.731 − 3.009A* + 0.15A*²)
//     (beyond A* = 10, where that line turns upward, the exponent goes on
//     falling with slope −3.009).
// Every p is held within [0, 1].
#pragma once

#include <span>

#include "compute/models.h"

namespace compute {

// A² of values sorted ascending against the model (a value outside the
// model's support counts with the floored tail).
double AndersonDarlingA2(std::span<const double> sorted, const FittedModel& m);

// The p-value of A² for n values under the model's family (above).
double AndersonDarlingP(Model model, double a2, size_t n);

}  // namespace compute
