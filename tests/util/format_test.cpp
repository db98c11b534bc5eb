#include "util/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const util::ErrorClass kInner{"внутренняя"};

TEST(Errorf, WrapWithWKeepsClassAndVDropsIt) {
  util::Error inner(kInner);
  util::Error kept = util::Errorf("миграция %s: %w", "0005_audit.sql", inner);
  EXPECT_EQ(kept.message(), "миграция 0005_audit.sql: внутренняя");
  EXPECT_TRUE(kept.Is(kInner));

  util::Error dropped = util::Errorf("шаг: %v", inner);
  EXPECT_EQ(dropped.message(), "шаг: внутренняя");
  EXPECT_FALSE(dropped.Is(kInner));

  // Wrapping twice keeps the class all the way out.
  EXPECT_TRUE(util::Errorf("внешний: %w", kept).Is(kInner));
}

TEST(Format, VerbsAndPercent) {
  EXPECT_EQ(util::Format("%d из %s, %v%%", 3, std::string("пяти"), 2.5), "3 из пяти, 2.5%");
  EXPECT_EQ(util::Format("нет %d"), "нет %!d(MISSING)");
}

TEST(Format, QuoteEscapes) {
  EXPECT_EQ(util::Quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(util::Quote("x\ny\t\x01"), "\"x\\ny\\t\\x01\"");
  EXPECT_EQ(util::Quote("Цех\xC2\x85"), "\"Цех\\u0085\"");
  EXPECT_EQ(util::Format("вид %q", "SPC"), "вид \"SPC\"");
}

TEST(FormatG, ShortestGeneralForm) {
  struct Case {
    double V;
    const char* Want;
  } cases[] = {
      {0, "0"},
      {10.5, "10.5"},
      {1e6, "1e+06"},
      {2.5e-5, "2.5e-05"},
      {123456, "123456"},
      {1234567, "1.234567e+06"},
      {0.0001, "0.0001"},
      {-3, "-3"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {1e-100, "1e-100"},
  };
  for (const Case& c : cases) EXPECT_EQ(util::FormatG(c.V), c.Want) << c.V;
  EXPECT_EQ(util::FormatG(std::nan("")), "NaN");
  EXPECT_EQ(util::FormatG(-std::numeric_limits<double>::infinity()), "-Inf");
}

}  // namespace
