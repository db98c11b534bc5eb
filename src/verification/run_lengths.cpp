// The run-length (ARL) cases: the published average run lengths of the
// Western Electric rule set (Champ and Woodall, 1987: 91,75 in control,
// exact by the Markov chain over the zone states) and of the two-sided
// tabular CUSUM k 0,5, h 5 (Brook and Evans, 1972: 465,4 in control, 10,38
// at a 1σ shift), computed by the program's own run-length functions.
#include "compute/run_length.h"
#include "verification/cases.h"

namespace verification {

namespace {

constexpr std::string_view kGroup = "Длины серий (ARL)";

Case RunLength(std::string name, std::string quantity, std::string certified,
               std::function<util::Result<double>()> compute) {
  return {std::string(kGroup),
          std::move(name),
          std::move(quantity),
          std::move(certified),
          std::move(compute),
          kDigitsGiven,
          ""};
}

}  // namespace

std::vector<Case> RunLengthCases() {
  return {
      RunLength("Западная электрика (WE)", "ARL₀", "91.75", [] { return compute::WesternElectricARL(0); }),
      RunLength("CUSUM k 0,5, h 5", "ARL₀", "465.4", [] { return compute::CusumARL(0.5, 5, 0); }),
      RunLength("CUSUM k 0,5, h 5", "ARL при сдвиге 1σ", "10.38", [] { return compute::CusumARL(0.5, 5, 1); }),
  };
}

}  // namespace verification
