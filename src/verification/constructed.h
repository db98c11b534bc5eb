// The StRD sets that are built by a published rule rather than observed:
// NumAcc1–4 (univariate) and SmLs01–09 (one-way ANOVA). Each value is read
// from its decimal text, exactly as reading the published file gives it.
#pragma once

#include <vector>

namespace verification {

// NumAcc1: 10000001, 10000003, 10000002. NumAcc2–4: 1001 values, B.2 and
// then B.1, B.3 500 times, with B = 1, 1000000 and 10000000. `which` 1…4.
std::vector<double> NumAcc(int which);

// SmLs01–09: 9 groups of 21 (01, 04, 07), 201 (02, 05, 08) or 2001 (03,
// 06, 09) values, with the leading digits 1 (01–03), 1000000 (04–06) or
// 1000000000000 (07–09). Group 1 is centred on B.4, the even groups on B.3,
// the other odd ones on B.5; each group holds its centre, then its centre
// less and plus 0.1 in turn. `which` 1…9.
std::vector<std::vector<double>> SmLs(int which);

}  // namespace verification
