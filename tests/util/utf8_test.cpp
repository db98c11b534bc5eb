#include "util/utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, CountsCodePointsNotBytes) {
  EXPECT_EQ(util::utf8Length("Цех №1"), 6u);
  EXPECT_EQ(util::utf8Length(""), 0u);
}

TEST(Utf8, TrimSpaceRemovesUnicodeSpacesOnly) {
  EXPECT_EQ(util::trimSpace("  \t Цех\xC2\xA0 "), "Цех");
  EXPECT_EQ(util::trimSpace("a b"), "a b");
  EXPECT_EQ(util::trimSpace(" \n "), "");
}

TEST(Utf8, Validity) {
  EXPECT_TRUE(util::validUtf8("Диаметр"));
  EXPECT_FALSE(util::validUtf8("\xD0"));
  EXPECT_FALSE(util::validUtf8("\xC0\xAF"));  // overlong '/'
}
