// The simulated average run lengths of the GOST and NELSON rule sets with
// the 3σ limit test (1000000 runs per figure, seeds from 20261216).
// Written by bench/run_length/rule_set_sim (bench/README.md); do not edit.
#pragma once

#include <string_view>

#include "compute/rule_set_run_lengths.h"

namespace compute {

struct SimulatedRuleSet {
  std::string_view Set;
  RuleSetRunLengths Figures;
};

inline constexpr SimulatedRuleSet kSimulatedRuleSets[] = {
    {"GOST", {93.2737, 12.1610, 0.0889, 0.0083, 1000000}},
    {"NELSON", {73.5772, 9.6810, 0.0683, 0.0067, 1000000}},
};

}  // namespace compute
