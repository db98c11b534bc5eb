// Building blocks of the conclusion texts, open for other writers of Russian
// figures (workbooks) and for tests.
#pragma once

#include <string>
#include <string_view>

#include "conclusion/thresholds.h"

namespace conclusion {

// v in fixed-point with exactly `decimals` digits (0 … 1100; out-of-range
// counts are clamped) after a decimal comma, correctly rounded from the exact
// binary value with ties to even, ASCII minus, no grouping; "—" for NaN/Inf.
std::string NumRu(double v, int decimals);

// The thresholds unchanged when warning > 0, acceptable ≥ warning,
// excellent ≥ acceptable, none is NaN and excellent is finite; otherwise the
// defaults 1.67 / 1.33 / 1.0, all three together.
Thresholds NormalizeThresholds(double excellent, double acceptable, double warning);

// numRu(pct, 2) + " %", then a space and the trimmed base when not blank.
std::string PctWithBase(double pct, std::string_view base);

// The ndc sentence of a gauge study; ends with a space.
std::string NdcSentence(int ndcFloor, bool ndcOk);

}  // namespace conclusion
