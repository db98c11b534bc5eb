#include "conclusion/conclusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "conclusion/parts.h"

namespace conclusion {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

const std::string kExcellent =
    "Технологический процесс обладает значительным запасом точности. Разброс измеряемых параметров "
    "находится в пределах установленных границ допуска USL/LSL. Риск появления брака по данным "
    "параметрам минимален. Корректирующие действия и оперативное вмешательство в работу оборудования "
    "не требуются. Процесс стабилен, воспроизводим.";
const std::string kAcceptable =
    "Технологический процесс обладает достаточным запасом точности. Разброс измеряемых параметров "
    "находится в пределах установленных границ допуска USL/LSL. Процесс требует периодического "
    "контроля. Процесс приемлем, воспроизводим.";
const std::string kWarning =
    "Процесс находится на границе допустимого, воспроизводим. Запас точности оборудования — "
    "небольшой. Процесс требует усиленного контроля. Рекомендуется провести предупредительную "
    "подналадку оборудования до начала следующей партии.";
const std::string kCritical =
    "Технологический процесс нестабилен. Разброс измеряемых параметров превышает ширину допуска, что "
    "гарантирует появление явного или скрытого брака. Дальнейшее производство в текущих условиях "
    "недопустимо. Требуется остановка линии, проведение комплексного аудита оборудования и "
    "корректировки технологического процесса с последующими повторными измерениями.";
const std::string kUndefined =
    "Индекс воспроизводимости Cpk оценить невозможно: по исходным данным он не рассчитывается "
    "(нулевой разброс значений либо не заданы границы допуска). Вывод о воспроизводимости процесса "
    "по данному параметру не делается. Проверьте исходные данные: разрешение средства измерения, "
    "округление результатов и заданные границы допуска USL/LSL.";

TEST(NumRu, FixedPointCorrectlyRoundedWithDecimalComma) {
  struct {
    double V;
    int Decimals;
    const char* Want;
  } cases[] = {
      {8.5, 2, "8,50"},
      {0.0375, 4, "0,0375"},
      {12, 0, "12"},
      {0.03125, 4, "0,0312"},  // exact tie: to even
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {0.375, 2, "0,38"},
      {1.005, 2, "1,00"},  // the double is just below 1.005
      {-0.5, 2, "-0,50"},
      {1234567.891, 1, "1234567,9"},
      {1e21, 0, "1000000000000000000000"},
      {0.1, 20, "0,10000000000000000555"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumRu(c.V, c.Decimals), c.Want) << c.V;
  EXPECT_EQ(NumRu(kInf, 2), "—");
  EXPECT_EQ(NumRu(-kInf, 2), "—");
  EXPECT_EQ(NumRu(NAN, 0), "—");
  EXPECT_EQ(NumRu(-1.7976931348623157e308, 0).size(), 310u);
}

TEST(NormalizeThresholds, InvalidTriplesFallBackTogether) {
  struct {
    double E, A, W;
    bool Kept;
  } cases[] = {
      {1.67, 1.33, 1.0, true},  {2, 2, 2, true},         {3, 1.5, 0.01, true},   {1.0, 1.33, 1.67, false},
      {1.67, 1.33, 0, false},   {1.67, 1.33, -1, false}, {NAN, 1.33, 1, false},  {1.67, NAN, 1, false},
      {1.67, 1.33, NAN, false}, {kInf, 1.33, 1, false},  {kInf, kInf, 1, false}, {kInf, kInf, kInf, false},
      {1.5, 1.6, 1, false},
  };
  for (const auto& c : cases) {
    Thresholds t = NormalizeThresholds(c.E, c.A, c.W);
    if (c.Kept) {
      EXPECT_EQ(t.Excellent, c.E);
      EXPECT_EQ(t.Acceptable, c.A);
      EXPECT_EQ(t.Warning, c.W);
    } else {
      EXPECT_EQ(t.Excellent, 1.67) << c.E << " " << c.A << " " << c.W;
      EXPECT_EQ(t.Acceptable, 1.33);
      EXPECT_EQ(t.Warning, 1.0);
    }
  }
}

TEST(ForCapability, GradesWithThresholdsInclusive) {
  struct {
    double Cpk, E, A, W;
    const std::string* Want;
  } cases[] = {
      {1.67, 1.67, 1.33, 1.0, &kExcellent},  {1.669, 1.67, 1.33, 1.0, &kAcceptable},
      {1.33, 1.67, 1.33, 1.0, &kAcceptable}, {1.0, 1.67, 1.33, 1.0, &kWarning},
      {0.99, 1.67, 1.33, 1.0, &kCritical},   {-5, 1.67, 1.33, 1.0, &kCritical},
      {1.6, 2, 1.5, 1.2, &kAcceptable},      // configured thresholds
      {1.5, 1.0, 1.33, 1.67, &kAcceptable},  // wrong order: defaults
      {1.5, 1.67, 1.33, 0, &kAcceptable},    // zero warning: defaults
      {NAN, 1.67, 1.33, 1.0, &kUndefined},   {kInf, 1.67, 1.33, 1.0, &kUndefined},
      {-kInf, NAN, NAN, NAN, &kUndefined},
  };
  for (const auto& c : cases) EXPECT_EQ(ForCapability(c.Cpk, c.E, c.A, c.W), *c.Want) << c.Cpk;
  EXPECT_EQ(ForCapability(1.4, kDefaultThresholds), kAcceptable);
}

TEST(ForStability, CountsAreClampedAtZero) {
  const std::string stable = "Признаков особых причин изменчивости не выявлено — процесс статистически управляем.";
  EXPECT_EQ(ForStability(0, 0), stable);
  EXPECT_EQ(ForStability(-3, 0), stable);
  EXPECT_EQ(ForStability(-1, 2),
            "Выявлены признаки особых причин изменчивости (точек вне границ: 0; срабатываний правил: 2). "
            "До оценки воспроизводимости процесс требуется привести в статистически управляемое "
            "состояние: установить и устранить причины отклонений, затем повторить сбор данных.");
  EXPECT_NE(ForStability(12, -4).find("(точек вне границ: 12; срабатываний правил: 0)"), std::string::npos);
}

TEST(ForAttribute, LevelAndSamplesBeyond) {
  EXPECT_EQ(ForAttribute(0, 0.0375, "p̄"),
            "Средний уровень несоответствий: p̄ = 0,0375. Выборок за контрольными границами нет — "
            "процесс статистически управляем.");
  EXPECT_EQ(ForAttribute(3, 19.846153846153846, " c̄ "),
            "Средний уровень несоответствий: c̄ = 19,8462. Обнаружены выборки за контрольными "
            "границами (3) — процесс статистически неуправляем, требуется анализ причин.");
  EXPECT_EQ(ForAttribute(0, 2, "  "),
            "Средний уровень несоответствий: CL = 2,0000. Выборок за контрольными границами нет — "
            "процесс статистически управляем.");
  EXPECT_EQ(ForAttribute(-1, kInf, "ū"),
            "Средний уровень несоответствий рассчитать не удалось. Выборок за контрольными границами "
            "нет — процесс статистически управляем.");
}

TEST(PctWithBaseAndNdc, Parts) {
  EXPECT_EQ(PctWithBase(8.5, "по полю допуска"), "8,50 % по полю допуска");
  EXPECT_EQ(PctWithBase(8.5, ""), "8,50 %");
  EXPECT_EQ(PctWithBase(12.34, " \t "), "12,34 %");
  EXPECT_EQ(PctWithBase(NAN, " по полю допуска "), "— % по полю допуска");

  EXPECT_EQ(NdcSentence(0, true),
            "Погрешность измерения не обнаружена, поэтому число различимых категорий ndc не "
            "ограничено — система уверенно разделяет детали по величине параметра. ");
  EXPECT_EQ(NdcSentence(-2, true), NdcSentence(0, true));
  EXPECT_EQ(NdcSentence(7, true),
            "Число различимых категорий ndc = 7 — система уверенно разделяет детали по величине "
            "параметра. ");
  EXPECT_EQ(NdcSentence(3, false), "Число различимых категорий ndc = 3. ");
  EXPECT_EQ(NdcSentence(0, false), "Число различимых категорий ndc = 0. ");
}

TEST(ForGRR, VerdictsAndTheNdcCriterion) {
  const std::string ndcFailed3 =
      " Критерий ndc ≥ 5 не выполнен (ndc = 3): система не различает детали между собой — измеренная "
      "изменчивость обусловлена преимущественно погрешностью прибора.";
  const std::string acceptableHead =
      "Измерительная система пригодна для контроля данного параметра: суммарная погрешность "
      "сходимости и воспроизводимости составляет 8,50 % по полной изменчивости (TV). ";
  const std::string conditional =
      "Измерительная система условно пригодна: %GRR = 21,00 % по полю допуска. Применение "
      "допускается при отсутствии альтернативы и с учётом значимости характеристики; рекомендуется "
      "снизить погрешность — проверить методику измерения, оснастку и обучение контролёров.";
  const std::string unacceptable =
      "Измерительная система непригодна для контроля данного параметра: %GRR = 45,10 %. Результаты "
      "измерений нельзя использовать для оценки воспроизводимости процесса. Требуется доработка "
      "измерительной системы: пересмотр методики, применение прибора с меньшей ценой деления, "
      "обучение контролёров и повторное исследование.";
  const std::string noVerdict =
      "Вердикт по измерительной системе не определён: %GRR = 8,50 % по полной изменчивости (TV). "
      "Проверьте настройку порогов приёмлемости (M-REF) и повторите анализ.";
  const std::string tv = "по полной изменчивости (TV)";

  EXPECT_EQ(ForGRR({8.5, "acceptable", 7, true, tv}),
            acceptableHead +
                "Число различимых категорий ndc = 7 — система уверенно разделяет детали по величине "
                "параметра. Дополнительных мероприятий не требуется.");
  EXPECT_EQ(
      ForGRR({8.5, " acceptable ", 3, false, tv}),
      acceptableHead + "Число различимых категорий ndc = 3. Дополнительных мероприятий не требуется." + ndcFailed3);
  EXPECT_EQ(ForGRR({8.5, "acceptable", 0, true, tv}),
            acceptableHead +
                "Погрешность измерения не обнаружена, поэтому число различимых категорий ndc не "
                "ограничено — система уверенно разделяет детали по величине параметра. Дополнительных "
                "мероприятий не требуется.");
  EXPECT_EQ(ForGRR({21, "conditional", 6, true, "по полю допуска"}), conditional);
  EXPECT_EQ(ForGRR({21, "conditional", 3, false, "по полю допуска"}), conditional + ndcFailed3);
  EXPECT_EQ(ForGRR({45.1, "unacceptable", 8, true, ""}), unacceptable);
  EXPECT_EQ(ForGRR({8.5, "Acceptable", 3, false, tv}), noVerdict);  // no ndc sentence
  EXPECT_EQ(ForGRR({8.5, "", 3, true, tv}), noVerdict);
  const std::string undefined =
      "Оценить пригодность измерительной системы невозможно: показатель %GRR по исходным данным не "
      "рассчитывается. Проверьте полноту результатов исследования (детали, контролёры, повторы) и "
      "повторите анализ.";
  EXPECT_EQ(ForGRR({NAN, "acceptable", 3, false, tv}), undefined);
  EXPECT_EQ(ForGRR({kInf, "bogus", 3, false, tv}), undefined);
}

TEST(Join, TrimsDropsBlanksAndJoinsWithOneSpace) {
  EXPECT_EQ(Join({"", "  a ", "b"}), "a b");
  EXPECT_EQ(Join({}), "");
  EXPECT_EQ(Join({" ", "\t\n"}), "");
  EXPECT_EQ(Join({"Первый.", "\u00a0Второй.\u00a0"}), "Первый. Второй.");
}

}  // namespace
}  // namespace conclusion
