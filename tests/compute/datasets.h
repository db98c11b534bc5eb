// Published textbook data sets with their printed results.
#pragma once

#include <vector>

namespace testdata {

// Weekly mortgage-loan processing costs, 20 weeks (individuals chart).
// Printed: x̄ = 300.5, MR̄ = 7.79, UCL = 321.22, LCL = 279.78, UCL(MR) = 25.45.
inline const std::vector<double> kLoanCosts = {310, 288, 297, 298, 307, 303, 294, 297, 308, 306,
                                               294, 299, 297, 299, 314, 295, 293, 306, 301, 304};

// The piston rings (25 samples of 5) are kept with the verification suite's
// data: verification::PistonRings().

}  // namespace testdata
