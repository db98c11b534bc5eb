// The fixed verification suite, in report order: NIST StRD univariate
// summary statistics and one-way ANOVA, the gauge R&R reference study,
// textbook X̄–R and p charts, the capability known answers and the run
// lengths. Every case computes through the program's own functions.
#pragma once

#include <cstdint>
#include <functional>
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

// The first fault of the database's audit chain: the id of its first broken
// record, 0 when the chain holds; an error when the chain could not be read.
using ChainCheck = std::function<util::Result<int64_t>()>;

// The audit chain of the database the verification runs against, as a case
// of the group "Журнал аудита": passes when `check` finds no fault; fails
// naming the first broken record as its computed figure.
Case AuditChainCase(ChainCheck check);

}  // namespace verification
