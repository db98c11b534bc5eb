// The report kept as the last one comes back whole from its JSON; a damaged
// text is refused with a sentence, never half read.
#include "verification/report_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace verification {
namespace {

TEST(ReportJSON, RoundTripKeepsEveryMember) {
  Report r;
  r.Passed = false;
  r.RanAt = "2026-12-16T08:00:00Z";
  r.User = "Петрова";
  r.DurationMs = 412;
  r.Setup = {"0.1.0",
             "abc",
             "Release",
             "GNU 12.2.0",
             "Debian",
             "3.40.1",
             14,
             "/opt/kvarta.manifest",
             {{"kvarta", "aa", std::nullopt, false}, {"kvarta-window.so", "bb", "bb", true}},
             {"kvarta: нет строки"}};
  r.Cases = {{"g", "Lew", "среднее", "-177.435000000000", "-177.435000000000", 15, "LRE ≥ 9", true, ""},
             {"g", "SiRstv", "F", "x", std::nullopt, std::nullopt, "LRE ≥ 9", false, "не прочитано"}};
  r.CasesPassed = 1;
  r.CasesFailed = 1;
  auto text = EncodeReport(r);
  ASSERT_TRUE(text) << text.error().message();
  auto back = DecodeReport(*text);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*EncodeReport(*back), *text);
  EXPECT_EQ(back->Setup.Files[0].Expected, std::nullopt);
  EXPECT_EQ(back->Cases[1].LRE, std::nullopt);
  EXPECT_THAT(*text, ::testing::HasSubstr(R"("computed":null,"lre":null)"));
}

TEST(ReportJSON, DamagedTextIsRefused) {
  for (const char* text : {"", "{}", R"({"passed":"yes"})", "[1,2]"}) {
    auto r = DecodeReport(text);
    ASSERT_FALSE(r) << text;
    EXPECT_THAT(r.error().message(), ::testing::StartsWith("отчёт проверки повреждён: "));
  }
}

}  // namespace
}  // namespace verification
