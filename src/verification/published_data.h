// Published data sets that the verification suite certifies the program
// against and the tests check the computations with: each is kept once,
// here, with the figures it was printed with.
#pragma once

#include "compute/charts.h"
#include "msa/sheet.h"

namespace verification {

// The gauge R&R reference study of the MSA methodology: 10 parts,
// appraisers A, B, C, 3 trials, indexed [part][appraiser][trial].
msa::StudyData ReferenceStudy();

// Inside diameters of forged piston rings, mm: 25 samples of 5 (trial data).
// Printed: x̿ = 74.001, R̄ = 0.023, UCL = 74.014, LCL = 73.988.
const compute::Subgroups& PistonRings();

}  // namespace verification
