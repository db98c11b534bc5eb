// Reading the certified data files the program carries (data/): the
// univariate sets in a small keyed form ("observations", "mean", "sd", then
// "data" and one value a line; "#" lines are comments) and the one-way
// ANOVA sets as NIST publishes them (certified table, then the data lines the
// header names: "Data (lines 61 to 85)"). Certified values stay texts as
// published: a value that is missing or garbled is found when its case runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace verification {

struct UnivariateSet {
  std::string Observations;  // the declared count, as written
  std::string Mean;
  std::string SD;
  std::vector<double> Values;
};

// Fails ("данные не прочитаны: строка N «…»") on a data line that is not one
// number, and when there is no "data" line.
util::Result<UnivariateSet> ReadUnivariate(std::string_view text);

struct AnovaSet {
  std::string DfBetween, SSBetween, MSBetween, F;
  std::string DfWithin, SSWithin, MSWithin;
  std::vector<std::vector<double>> Groups;  // group k (1, 2, …) at index k − 1
};

// Fails when the header names no data lines, on a data line that is not
// "<group> <value>" with a group from 1 to 1000, and when a group between 1
// and the largest has no values.
util::Result<AnovaSet> ReadAnova(std::string_view text);

}  // namespace verification
