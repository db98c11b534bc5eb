// The fixed texts of the SPC computation other than its errors (errors.h):
// notes of the normality test, the c chart's warning and the run rules'
// descriptions, verbatim as the user sees them.
#pragma once

#include <string_view>

namespace compute::text {

// NormalityCheck.Note of a test that was not performed.
inline constexpr std::string_view kADTooFew = "N < 8 — критерий нормальности не применяется (ТЗ §4.12)";
inline constexpr std::string_view kADNoSpread = "σ = 0 (все значения равны) — критерий не применяется";

// AttributeResult.AdequacyMsg of a c chart with c̄ < 5.
inline constexpr std::string_view kAdequacyC =
    "c̄ < 5: нормальная аппроксимация Пуассона неадекватна — границы 3σ условны (NIST §6.3.3.1).";

// RuleHit.Desc by rule code.
inline constexpr std::string_view kRuleG2 = "7 подряд по одну сторону от CL (ГОСТ Р 51814.3)";
inline constexpr std::string_view kRuleG3 = "7 подряд монотонно возрастают/убывают (ГОСТ Р 51814.3)";
inline constexpr std::string_view kRuleW4 = "8 подряд по одну сторону от CL";
inline constexpr std::string_view kRuleW2 = "2 из 3 подряд в зоне A и дальше (одна сторона)";
inline constexpr std::string_view kRuleW3 = "4 из 5 подряд дальше 1σ (одна сторона)";
inline constexpr std::string_view kRuleN2 = "9 подряд по одну сторону от CL";
inline constexpr std::string_view kRuleN3 = "6 подряд монотонно возрастают/убывают";
inline constexpr std::string_view kRuleN4 = "14 подряд чередуются вверх/вниз";
inline constexpr std::string_view kRuleN5 = "2 из 3 подряд в зоне A и дальше (одна сторона)";
inline constexpr std::string_view kRuleN6 = "4 из 5 подряд дальше 1σ (одна сторона)";
inline constexpr std::string_view kRuleN7 = "15 подряд в зоне C (стратификация)";
inline constexpr std::string_view kRuleN8 = "8 подряд вне зоны C (смесь)";

}  // namespace compute::text
