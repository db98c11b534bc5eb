// One certified case of the verification suite and the bar it must reach:
// the published value, the production function that computes it, and the
// required accuracy. The log relative error LRE = −log10(|x − c| / |c|),
// at most 15; for c = 0 the absolute error is taken, −log10|x|.
#pragma once

#include <functional>
#include <string>

#include "util/error.h"
#include "verification/report.h"

namespace verification {

enum class Bar {
  MinLRE,       // LRE ≥ Value
  Exact,        // computed == certified (counts, degrees of freedom)
  DigitsGiven,  // within half a unit of the certified value's last printed digit
  Within,       // |x − c| ≤ Value
};

struct Requirement {
  Bar Kind = Bar::Exact;
  double Value = 0;
};

inline constexpr Requirement MinLRE(double lre) { return {Bar::MinLRE, lre}; }
inline constexpr Requirement kExact{Bar::Exact, 0};
inline constexpr Requirement kDigitsGiven{Bar::DigitsGiven, 0};
inline constexpr Requirement Within(double tolerance) { return {Bar::Within, tolerance}; }

struct Case {
  std::string Group;
  std::string Name;
  std::string Quantity;
  std::string Certified;  // as published; read as a number when the case runs
  std::function<util::Result<double>()> Compute;
  Requirement Required;
  std::string Remark;  // shown whatever the outcome (e.g. why a bar is lower)
};

// The log relative error of x against c (see above), capped at 15; 15 when
// they are equal.
double LogRelativeError(double x, double c);

// The bar as the report shows it: "LRE ≥ 9", "точно", "до указанных цифр
// (±0,0005)", "|x − c| ≤ 1e-08".
std::string RequirementText(const Requirement& r, std::string_view certified);

// Runs the case: computes, reads the certified value, grades. A computation
// that fails ("не вычислено: …") or gives no finite number, and a certified
// value that cannot be read ("аттестованное значение не прочитано: «…»"),
// fail the case with the reason. Never throws.
CaseResult RunCase(const Case& c);

}  // namespace verification
