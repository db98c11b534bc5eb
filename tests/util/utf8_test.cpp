#include "util/utf8.h"
#include "util/text_limits.h"

#include <gtest/gtest.h>

TEST(Utf8, CountsCodePointsNotBytes) {
  EXPECT_EQ(util::Utf8Length("Цех №1"), 6u);
  EXPECT_EQ(util::Utf8Length(""), 0u);
}

TEST(Utf8, TrimSpaceRemovesUnicodeSpacesOnly) {
  EXPECT_EQ(util::TrimSpace("  \t Цех\xC2\xA0 "), "Цех");
  EXPECT_EQ(util::TrimSpace("a b"), "a b");
  EXPECT_EQ(util::TrimSpace(" \n "), "");
}

TEST(Utf8, Validity) {
  EXPECT_TRUE(util::ValidUtf8("Диаметр"));
  EXPECT_FALSE(util::ValidUtf8("\xD0"));
  EXPECT_FALSE(util::ValidUtf8("\xC0\xAF"));  // overlong '/'
}

// A name claimed in a header loses control and direction-changing characters
// and is cut to its limit in characters, not bytes.
TEST(CleanHeaderText, ControlAndDirectionCharactersGoAndTheTextIsCut) {
  const std::string claimed =
      "\xE2\x80\xAE"
      "Adm\x01in\x7f\xC2\x85\xE2\x81\xA6" +
      std::string(60000, 'x');
  EXPECT_EQ(util::CleanHeaderText(claimed, 100), "Admin" + std::string(95, 'x'));
  EXPECT_EQ(util::CleanHeaderText("Иванов И.", 3), "Ива");
}
