// Constant factors of the gauge R&R studies. Every table is built once on
// first use and only read afterwards; safe from any number of threads.
#pragma once

#include <map>

namespace msa {

// K1 by trials r (2, 3): EV = R̿ · K1.
const std::map<int, double>& K1ByTrials();
// K2 by operators o (2, 3): AV from the operator-mean spread.
const std::map<int, double>& K2ByOperators();
// K3 by parts p (2 … 10): PV = Rp · K3.
const std::map<int, double>& K3ByParts();
// d2* for subgroups of 2 by number of parts g (1 … 10), used by the range
// method.
const std::map<int, double>& D2StarM2();
// d2* used by the range method for 16 or more parts.
inline constexpr double d2StarLargeG = 1.128;

}  // namespace msa
