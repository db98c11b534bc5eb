#include "compute/rule_set_run_lengths.h"

#include "compute/errors.h"
#include "compute/rule_set_run_lengths_data.h"
#include "compute/run_length.h"
#include "compute/types.h"

namespace compute {

util::Result<RuleSetRunLengths> RuleSetRunLengthsOf(std::string_view set) {
  if (set == kRuleSetWE) {
    // The chain is exact and fixed: computed once.
    static const util::Result<RuleSetRunLengths> kWE = []() -> util::Result<RuleSetRunLengths> {
      auto arl0 = WesternElectricARL(0);
      if (!arl0) return arl0.error();
      auto arl1 = WesternElectricARL(1);
      if (!arl1) return arl1.error();
      return RuleSetRunLengths{*arl0, *arl1, 0, 0, 0};
    }();
    return kWE;
  }
  for (const SimulatedRuleSet& s : kSimulatedRuleSets) {
    if (s.Set == set) return s.Figures;
  }
  return ErrUnknownRuleSet;
}

}  // namespace compute
