// The sums of squares of a one-way analysis of variance: between the group
// means and within the groups. The gauge study's ANOVA takes its part,
// operator and error sums from here (parts, operators and cells as the
// groups), and the verification of the calculations checks them against
// certified values. Pure; safe from any number of threads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace msa {

// Sums are taken over the values less `Shift` (the first value of the first
// group): data with many constant leading digits (1000000000000.4,
// 1000000000000.3, …) then keep the digits that differ. Means are given both
// ways.
struct OneWaySums {
  double Shift = 0;
  std::vector<double> Centred;  // each group's mean less Shift; exactly its value for equal values
  double GrandCentred = 0;      // the count-weighted mean of Centred; exactly their value when all are equal
  double Between = 0;           // Σ n_g·(mean_g − grand)²
  double Within = 0;            // Σ_g Σ_i (x_gi − mean_g)²
  int64_t DfBetween = 0;        // groups − 1
  int64_t DfWithin = 0;         // values − groups

  double Mean(size_t group) const { return Shift + Centred[group]; }
  double GrandMean() const { return Shift + GrandCentred; }
  // Mean squares and their ratio; a zero degree of freedom or mean square
  // within gives ±Inf or NaN.
  double MSBetween() const { return Between / static_cast<double>(DfBetween); }
  double MSWithin() const { return Within / static_cast<double>(DfWithin); }
  double F() const { return MSBetween() / MSWithin(); }
};

// Every group must hold at least one value (callers check their shapes);
// no groups give all zeros.
OneWaySums OneWay(std::span<const std::vector<double>> groups);

}  // namespace msa
