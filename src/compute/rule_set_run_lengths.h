// The average run lengths of the three rule sets, as the settings show them
// beside each set: with the 3σ limit test, on independent normal points with
// known centre line and sigma (the upper chart of a variable chart, where
// the zone rules run). WE is exact (WesternElectricARL); GOST and NELSON
// come from a simulation of 10⁶ runs per figure through DetectRules, made
// once by bench/run_length/rule_set_sim and compiled in from
// rule_set_run_lengths_data.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/error.h"

namespace compute {

struct RuleSetRunLengths {
  double ARL0 = 0;          // in control
  double ARL1 = 0;          // after a shift of 1σ of the points
  double ARL0StdError = 0;  // standard errors of the simulated figures; 0 when exact
  double ARL1StdError = 0;
  std::int64_t Runs = 0;  // simulated runs per figure; 0 when exact
};

// The figures of "GOST", "NELSON" or "WE" (exactly these texts; another →
// ErrUnknownRuleSet).
util::Result<RuleSetRunLengths> RuleSetRunLengthsOf(std::string_view set);

}  // namespace compute
