// The texts, names and numbers the workbooks are made of: known answers by
// table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "compute/analysis.h"
#include "report/dates.h"
#include "report/filename.h"
#include "report/meta.h"
#include "report/picture.h"
#include "report/pieces.h"
#include "report/xlsx.h"
#include "report/xlsx_attribute.h"
#include "report/xlsx_grr_texts.h"
#include "report/xlsx_summary.h"
#include "util/base64.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ReportFilename, FallbacksTrimmingAndEncoding) {
  EXPECT_EQ(report::ReportFilename("SPC-Цех 1-2024-05-001", "x"), "SPC_SPC-Цех_1-2024-05-001.xlsx");
  EXPECT_EQ(report::ReportFilename("", ""), "SPC_protocol.xlsx");
  EXPECT_EQ(report::ReportFilename("   ", "Диаметр"), "SPC_.xlsx");
  EXPECT_EQ(report::ReportFilename("", " Диаметр вала "), "SPC_Диаметр_вала.xlsx");
  EXPECT_EQ(report::GrrFilename("MSA/Цех 1:07", ""), "GRR_MSA_Цех_1_07.xlsx");
  EXPECT_EQ(report::GrrFilename(" ", " "), "GRR_GRR.xlsx");
  EXPECT_EQ(report::GrrFilename("", "a\"$&'+,/:;=@\\b"), "GRR_a____________b.xlsx");
  EXPECT_EQ(report::SummaryFilename("2024-05-01", "2024-05-31"), "Сводка_2024-05-01_2024-05-31.xlsx");
  EXPECT_EQ(report::SummaryFilename(" ", ""), "Сводка.xlsx");
  EXPECT_EQ(report::SummaryFilename("", "2024-05-31T10:00:00Z"), "Сводка_2024-05-31T10_00_00Z.xlsx");
  // Long names are cut at 200 bytes, between characters.
  std::string longName;
  for (int i = 0; i < 150; ++i) longName += "ы";
  EXPECT_EQ(report::ReportFilename("", longName), "SPC_" + longName.substr(0, 200) + ".xlsx");
  EXPECT_EQ(report::GrrFilename("a" + longName, ""), "GRR_a" + longName.substr(0, 198) + ".xlsx");
  EXPECT_EQ(report::SummaryFilename(longName, "x").size(), 199 + 5u);  // "Сводка_" is 13 bytes
  EXPECT_EQ(report::ContentDisposition("protocol.xlsx", "SPC_a b~$&+:=@%.xlsx"),
            "attachment; filename=\"protocol.xlsx\"; filename*=UTF-8''SPC_a%20b~$&+:=@%25.xlsx");
}

TEST(VoidNotice, InForceVoidedAndReason) {
  report::Meta m;
  EXPECT_EQ(m.VoidNotice(), "");
  m.VoidedAt = "   ";
  EXPECT_EQ(m.VoidNotice(), "");
  m.VoidedAt = "2024-06-01 10:00";
  m.VoidedBy = "admin";
  EXPECT_EQ(m.VoidNotice(),
            "⛔ ПРОТОКОЛ АННУЛИРОВАН 2024-06-01 10:00 · admin — документ недействителен, использованию не подлежит");
  m.VoidedBy = "";
  m.VoidReason = "ошибка ввода";
  EXPECT_EQ(m.VoidNotice(),
            "⛔ ПРОТОКОЛ АННУЛИРОВАН 2024-06-01 10:00 · причина: ошибка ввода — документ "
            "недействителен, использованию не подлежит");
}

TEST(VerificationNote, ExpiredOnlyBeforeTheProtocolDay) {
  const std::time_t noon20240615 = 1718452800;  // 2024-06-15T12:00:00Z
  struct Case {
    const char* Until;
    const char* Date;
    const char* Want;
  } cases[] = {
      {"2024-05-30", "31.05.2024", "⚠ Поверка средства измерения истекла 30.05.2024"},
      {"2024-05-31", "31.05.2024", ""},
      {"31.05.2024", "2024-06-01T00:30:00+03:00", "⚠ Поверка средства измерения истекла 31.05.2024"},
      {" 2024-06-01T23:59:59Z ", "2024-06-01", ""},
      {"2024-06-14T10:00:00", "не дата", "⚠ Поверка средства измерения истекла 14.06.2024"},
      {"2024-06-15", "", ""},
      {"2024-02-30", "2030-01-01", ""},
      {"1.6.2024", "2030-01-01", ""},  // the SPC forms have two-digit parts
      {"", "2030-01-01", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(report::SpcVerificationNote(c.Until, c.Date, noon20240615), c.Want) << c.Until;
  EXPECT_EQ(report::GrrVerificationWarning("1.6.2024", "2024-06-02", noon20240615),
            "⚠ Поверка средства измерения истекла 01.06.2024");
  EXPECT_EQ(report::GrrVerificationWarning("2024-06-14", "?", noon20240615),
            "⚠ Поверка средства измерения истекла 14.06.2024");
  EXPECT_EQ(report::GrrVerificationWarning("2024-06-01T00:00:00Z", "2030-01-01", noon20240615), "");
}

TEST(WrapHeights, SPCAndGRRRules) {
  EXPECT_EQ(report::SpcWrapHeight(std::string(500, 'a'), 118), 96);
  EXPECT_EQ(report::SpcWrapHeight("", 118), 21);
  EXPECT_EQ(report::SpcWrapHeight(std::string(100000, 'a'), 118), 409);
  EXPECT_EQ(report::SpcWrapHeight("ыыы", 5), 21);  // at least 20 characters a line
  EXPECT_EQ(report::GrrWrapHeight("", 142), 30);   // one empty paragraph plus the extra line
  EXPECT_EQ(report::GrrWrapHeight(std::string(143, 'a') + "\nb", 142), 60);
  EXPECT_EQ(report::GrrWrapHeight(std::string(100000, 'a'), 142), 400);
}

TEST(GRRTexts, NumbersVerdictsOperatorsAndNDC) {
  EXPECT_EQ(report::PctRu(10), "10");
  EXPECT_EQ(report::PctRu(0.5908), "0,5908");
  EXPECT_EQ(report::PctRu(1e-7), "0,0000001");
  EXPECT_EQ(report::PctRu(kNaN), "—");
  const msa::VerdictThresholds t = msa::kFixedThresholds;
  EXPECT_EQ(report::GrrVerdictRu("acceptable", t), "ГОДНО (< 10 %)");
  EXPECT_EQ(report::GrrVerdictRu("conditional", t), "УСЛОВНО ПРИГОДНО (10–30 %)");
  EXPECT_EQ(report::GrrVerdictRu("x", t), "НЕГОДНО (> 30 %)");
  const std::vector<std::string> names = {"Контролёр 1", ""};
  EXPECT_EQ(report::GrrOperatorTitle(names, 0), "A — Контролёр 1");
  EXPECT_EQ(report::GrrOperatorTitle(names, 1), "Оператор B");
  EXPECT_EQ(report::GrrOperatorTitle(names, 2), "Оператор C");
  EXPECT_EQ(report::GrrOperatorLegend(names, 3), "A — Контролёр 1 · B · C");
  EXPECT_EQ(report::GrrOperatorLegend({" ", ""}, 3), "");
  EXPECT_EQ(report::GrrOperatorLetter(26), "#27");
  EXPECT_EQ(report::GrrDropNDC("Одно. Число ndc = 3. Третье. "), "Одно. Третье.");
  EXPECT_EQ(report::GrrDropNDC(" Критерий ndc ≥ 5 не выполнен (ndc = 2): детали."), "");
}

TEST(GRRConclusion, ToleranceParagraphAndRangeTexts) {
  msa::GRRResult r;
  r.PctGRR = 8.5;
  r.VerdictTV = "acceptable";
  r.NDCFloor = 3;
  r.NDCOk = false;
  r.PctGRRTol = 20;
  r.VerdictTol = "conditional";
  const std::string text = report::GrrConclusionText(r);
  const auto feed = text.find('\n');
  ASSERT_NE(feed, std::string::npos);
  EXPECT_NE(text.substr(0, feed).find("ndc"), std::string::npos);
  EXPECT_EQ(text.substr(feed + 1).find("ndc"), std::string::npos);
  EXPECT_EQ(text.substr(feed + 1).rfind("Измерительная система условно пригодна: %GRR = 20,00 % по полю допуска.", 0),
            0u);
  msa::RangeResult range;
  EXPECT_EQ(report::GrrConclusionText(range).rfind("Метод размахов оценивается только по полю допуска", 0), 0u);
  range.PctGRRTol = 5;
  range.VerdictTol = "acceptable";
  EXPECT_EQ(report::GrrConclusionText(range),
            "Измерительная система пригодна для контроля данного параметра: суммарная погрешность сходимости и "
            "воспроизводимости составляет 5,00 % по полю допуска. Дополнительных мероприятий не требуется. Число "
            "различимых категорий (ndc) методом размахов не оценивается — для полной оценки измерительной системы "
            "выполните исследование методом средних и размахов либо ANOVA.");
}

TEST(SummaryTexts, KindsAndShares) {
  EXPECT_EQ(report::SummaryKindRu(" msa "), "MSA — анализ измерительных систем");
  EXPECT_EQ(report::SummaryKindRu("SPC"), "SPC — контрольные карты процессов");
  EXPECT_EQ(report::SummaryKindRu(""), "все (SPC и MSA)");
  EXPECT_EQ(report::SummaryShare(2, 3), "66,7");
  EXPECT_EQ(report::SummaryShare(0, 3), "0,0");
  EXPECT_EQ(report::SummaryShare(1, 0), "—");
}

TEST(AttributeLimits, ConstantSteppedAndMissingLowerLimits) {
  compute::AttributeResult a;
  a.UCL = {0.2, 0.2};
  a.LCL = {0.01, 0.01};
  auto up = report::UpperLimitCells(a);
  EXPECT_EQ(up.Label, "UCL:");
  EXPECT_EQ(up.Text, "");
  EXPECT_EQ(up.Number, 0.2);
  auto low = report::LowerLimitCells(a);
  EXPECT_EQ(low.Text, "");
  EXPECT_EQ(low.Number, 0.01);
  a.UCL = {0.2, 0.18, 0.25};
  a.LCL = {std::nullopt, 0.01, 0.02};
  up = report::UpperLimitCells(a);
  EXPECT_EQ(up.Label, "UCL (ступенчатая):");
  EXPECT_EQ(up.Text, "0,1800 … 0,2500");
  EXPECT_EQ(report::LowerLimitCells(a).Text, "0,0100 … 0,0200 (у 1 точек нет)");
  a.LCL = {std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(report::LowerLimitCells(a).Text, "нет (расчётная < 0)");
  a.LCL = {0.01, 0.03, 0.02};
  EXPECT_EQ(report::LowerLimitCells(a).Text, "0,0100 … 0,0300");
}

TEST(Pictures, DataURLsBareBase64AndHeaders) {
  using namespace std::string_literals;
  const std::string png =
      "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x02\x00\x00\x00\x01\x00\x08\x02\x00\x00\x00XXXX"
      "\x00\x00\x00\x00IEND\xae\x42\x60\x82"s;
  const std::string b64 = util::Base64Encode(png);
  EXPECT_EQ(report::DecodePNG("data:image/png;base64," + b64), report::DecodePNG(b64));
  EXPECT_FALSE(report::DecodePNG("data:image/png;base64" + b64));  // no comma: decoded whole, fails
  EXPECT_FALSE(report::DecodePNG(""));
  EXPECT_FALSE(report::DecodePNG("data:,"));
  auto size = report::PngSize(png);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->Width, 512u);
  EXPECT_EQ(size->Height, 256u);
  EXPECT_DOUBLE_EQ(report::PictureOptions(png, 430).Scale, 430.0 / 512);
  EXPECT_DOUBLE_EQ(report::PictureOptions("GIF89a", 430).Scale, 0.34);
  EXPECT_FALSE(report::PngSize(png.substr(0, png.size() - 1)));  // IEND cut
  EXPECT_FALSE(report::PngSize(png.substr(0, 20)));
  std::string zero = png;
  zero[16] = zero[17] = zero[18] = zero[19] = '\0';
  EXPECT_FALSE(report::PngSize(zero));
  std::string longChunk = png;
  longChunk[8] = '\x7f';  // IHDR claims 2 GB
  EXPECT_FALSE(report::PngSize(longChunk));
}

TEST(SPCLines, EventsRulesAndNormality) {
  EXPECT_EQ(report::EventLine({0, "Переналадка", "", "Контролёр 1"}), "до 1-й точки · Переналадка (Контролёр 1)");
  EXPECT_EQ(report::EventLine({12, "Другое", "смена сырья", ""}), "после т.12 · Другое — смена сырья");
  const std::vector<compute::RuleHit> upper = {{"G2", "", {6, 7}}};
  const std::vector<compute::RuleHit> lower = {{"G3", "", {11}}};
  EXPECT_EQ(report::RuleSummary("MR", upper, lower), "G2 (X): т. 7, 8 · G3 (MR): т. 12");
  EXPECT_EQ(report::RuleSummary("S", {}, {}), "");
  compute::NormalityCheck n;
  n.Performed = true;
  n.A2Star = 0.81234;
  n.Normal = false;
  EXPECT_EQ(report::NormalityLine(n), "0,812 (порог 0,752) — ОТКЛОНЯЕТСЯ — индексы и ppm условны (§4.12)");
  n.Performed = false;
  n.Note = "N < 8";
  EXPECT_EQ(report::NormalityLine(n), "N < 8");
}

// The workbook's conclusion: the analysis the report route runs, with its
// tolerance test.
std::string WorkbookConclusion(const compute::Tolerances& tol, const compute::Result& r,
                               const conclusion::Thresholds& t, size_t ruleHits) {
  return compute::VariableConclusion(tol, compute::ToleranceTest::AnyLimitNonZero, t, r, ruleHits);
}

TEST(SPCConclusion, ToleranceGivenUnlessBothLimitsAreZero) {
  compute::Result r;
  r.Cpk = 1.4;
  const conclusion::Thresholds t = conclusion::kDefaultThresholds;
  const std::string noTolerance = "Границы допуска USL/LSL не заданы";
  const std::string acceptable = "Технологический процесс обладает достаточным запасом точности.";
  struct Case {
    compute::Tolerances Tol;
    std::string Start;
  } cases[] = {
      {{0, 0, 0}, noTolerance},
      {{0, 10, 0}, acceptable},
      {{0, 0, -1}, acceptable},    // USL ≤ LSL still counts as given
      {{0, kNaN, 0}, acceptable},  // NaN counts as set
  };
  for (const Case& c : cases)
    EXPECT_EQ(WorkbookConclusion(c.Tol, r, t, 0).rfind(c.Start, 0), 0u) << c.Tol.USL << " " << c.Tol.LSL;
  r.OutOfLimitsX = {1};
  EXPECT_NE(WorkbookConclusion({0, 10, 0}, r, t, 2).find("(точек вне границ: 1; срабатываний правил: 2)"),
            std::string::npos);
}

}  // namespace
