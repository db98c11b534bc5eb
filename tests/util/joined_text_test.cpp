// The shared refusal of non-finite input keeps each module's full text.
#include "util/joined_text.h"

#include <gtest/gtest.h>

#include "compute/errors.h"
#include "msa/errors.h"

namespace {

constexpr std::string_view kEmpty;

TEST(JoinedText, NotFiniteInputUnderEachPrefix) {
  EXPECT_EQ(compute::ErrNotFiniteIn.Message,
            "compute: входные данные должны быть конечными числами (NaN/Inf недопустимы)");
  EXPECT_EQ(msa::ErrNotFinite.Message, "msa: входные данные должны быть конечными числами (NaN/Inf недопустимы)");
  EXPECT_EQ((util::JoinedText<kEmpty, kEmpty>::kText), "");
}

}  // namespace
