// Control-chart factors: the table by subgroup size n (2…10) for the range
// charts, the median-chart factor Ã2 and the bias-correction constant c4.
//
// The tables are compile-time constants (constant-initialised, never
// changed), so any thread may read them at any time, also during start-up.
#pragma once

#include <array>
#include <limits>

namespace compute {

// The factors for one subgroup size. D2 is the factor usually written d2.
struct Coeff {
  double A2, A3, D2, D3, D4, E2;
};

// A constant table keyed by the subgroup sizes 2 … 10.
template <typename T>
class SizeTable {
 public:
  static constexpr int kFirst = 2;
  static constexpr int kLast = 10;

  constexpr explicit SizeTable(std::array<T, kLast - kFirst + 1> rows) : rows_(rows) {}

  constexpr bool Contains(int n) const { return n >= kFirst && n <= kLast; }
  // The row for n, or nullptr when n is not a key.
  constexpr const T* Find(int n) const { return Contains(n) ? &rows_[n - kFirst] : nullptr; }
  // The row for n; n must be a key (2 … 10).
  constexpr const T& At(int n) const { return rows_[n - kFirst]; }

 private:
  std::array<T, kLast - kFirst + 1> rows_;
};

//                                      A2     A3     d2     D3     D4     E2
inline constexpr SizeTable<Coeff> Coefficients{{{
    /* n = 2  */ {1.88, 2.659, 1.128, 0, 3.267, 2.66},
    /* n = 3  */ {1.023, 1.954, 1.693, 0, 2.574, 1.772},
    /* n = 4  */ {0.729, 1.628, 2.059, 0, 2.282, 1.457},
    /* n = 5  */ {0.577, 1.427, 2.326, 0, 2.114, 1.29},
    /* n = 6  */ {0.483, 1.287, 2.534, 0, 2.004, 1.184},
    /* n = 7  */ {0.419, 1.182, 2.704, 0.076, 1.924, 1.109},
    /* n = 8  */ {0.373, 1.099, 2.847, 0.136, 1.864, 1.054},
    /* n = 9  */ {0.337, 1.032, 2.97, 0.184, 1.816, 1.01},
    /* n = 10 */ {0.308, 0.975, 3.078, 0.223, 1.777, 0.975},
}}};

// Ã2, the limit factor of the median chart.
inline constexpr SizeTable<double> ATilde2{{{
    1.88,
    1.187,
    0.796,
    0.691,
    0.548,
    0.508,
    0.433,
    0.412,
    0.362,
}}};

// c4(n) = √(2/(n−1)) · exp(lnΓ(n/2) − lnΓ((n−1)/2)); NaN for n < 2.
double C4(int n);

}  // namespace compute
