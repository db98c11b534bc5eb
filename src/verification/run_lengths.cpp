// The run-length (ARL) cases: the place for the rule sets' and CUSUM's
// average run lengths (compute/run_length.h) once they are in the program:
//   "Западная электрика (WE)", "ARL₀", "91.75", kExact
//       — computed exactly by the Markov chain over the zone states;
//   "CUSUM k 0,5, h 5", "ARL₀", "465.4", kDigitsGiven;
//   "CUSUM k 0,5, h 5", "ARL при сдвиге 1σ", "10.38", kDigitsGiven;
// each as a Case of the group "Длины серий (ARL)" whose Compute calls the
// run-length function for that figure.
#include "verification/cases.h"

namespace verification {

std::vector<Case> RunLengthCases() { return {}; }

}  // namespace verification
