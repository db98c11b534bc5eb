// The published gauge R&R reference study (kept with the verification
// suite's data) and the tolerance helpers of the gauge tests.
#pragma once

#include "msa/sheet.h"
#include "verification/published_data.h"

namespace msa_test {

using verification::ReferenceStudy;

// Tolerance `rel` relative to |expected| (absolute for expected 0).
inline double RelTol(double expected, double rel) {
  return rel * (expected == 0 ? 1.0 : (expected < 0 ? -expected : expected));
}
#define EXPECT_REL(actual, expected, rel) EXPECT_NEAR((actual), (expected), ::msa_test::RelTol((expected), (rel)))

}  // namespace msa_test
