// The fixed verification suite, in report order: NIST StRD univariate
// summary statistics and one-way ANOVA, the gauge R&R reference study,
// textbook X̄–R and p charts, the capability known answers and the run
// lengths. Every case computes through the program's own functions.
#pragma once

#include <vector>

#include "util/embedded.h"
#include "verification/case.h"

namespace verification {

// The certified data files compiled into the program (data/).
util::EmbeddedFiles DataFiles();

// The StRD cases over the given data files (the program's own, or altered
// copies in tests); a missing or unreadable file fails its cases with the
// reason.
std::vector<Case> StrdCases(util::EmbeddedFiles data);

// The gauge study, chart and capability known answers (source tables).
std::vector<Case> KnownAnswerCases();

// The run-length (ARL) cases.
std::vector<Case> RunLengthCases();

// All of them, in report order.
std::vector<Case> Suite(util::EmbeddedFiles data);

}  // namespace verification
