#include "verification/case.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "util/format.h"

namespace verification {

namespace {

constexpr double kMaxLRE = 15;

// The certified text as a number: the whole text, finite.
std::optional<double> ReadCertified(const std::string& text) {
  if (text.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Digits after the decimal point of a plain decimal text ("74.001" → 3);
// an exponent or no point gives 0.
int DecimalsOf(std::string_view text) {
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) return 0;
  size_t end = dot + 1;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return static_cast<int>(end - dot - 1);
}

std::string WithComma(std::string text) {
  for (char& ch : text) {
    if (ch == '.') ch = ',';
  }
  return text;
}

std::string Number(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// 15 significant digits; whole numbers without decimals.
std::string ComputedText(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return Number("%.0f", v);
  return Number("%#.15g", v);
}

bool Passes(const Requirement& r, double x, double c, double lre, std::string_view certified) {
  switch (r.Kind) {
    case Bar::MinLRE:
      return lre >= r.Value;
    case Bar::Exact:
      return x == c;
    case Bar::DigitsGiven:
      // Half a unit of the last digit, with room for the rounding of the
      // certified text itself.
      return std::fabs(x - c) <= 0.5 * std::pow(10.0, -DecimalsOf(certified)) * (1 + 1e-9);
    case Bar::Within:
      return std::fabs(x - c) <= r.Value;
  }
  return false;
}

}  // namespace

double LogRelativeError(double x, double c) {
  if (x == c) return kMaxLRE;
  const double err = c == 0 ? std::fabs(x) : std::fabs(x - c) / std::fabs(c);
  return std::min(kMaxLRE, -std::log10(err));
}

std::string RequirementText(const Requirement& r, std::string_view certified) {
  switch (r.Kind) {
    case Bar::MinLRE:
      return WithComma("LRE ≥ " + Number("%g", r.Value));
    case Bar::Exact:
      return "точно";
    case Bar::DigitsGiven: {
      const int d = DecimalsOf(certified);
      return "до указанных цифр (±0," + std::string(static_cast<size_t>(d), '0') + "5)";
    }
    case Bar::Within:
      return WithComma("|x − c| ≤ " + Number("%g", r.Value));
  }
  return "";
}

CaseResult RunCase(const Case& c) {
  CaseResult out;
  out.Group = c.Group;
  out.Name = c.Name;
  out.Quantity = c.Quantity;
  out.Certified = c.Certified;
  out.Required = RequirementText(c.Required, c.Certified);
  out.Note = c.Remark;
  const auto fail = [&](std::string why) {
    out.Passed = false;
    out.Note = out.Note.empty() ? std::move(why) : std::move(why) + "; " + out.Note;
    return out;
  };
  // Data that cannot be read say so first: their certified values are
  // missing as well.
  if (!c.Compute) return fail("нет функции расчёта");
  util::Result<double> computed = c.Compute();
  if (!computed) return fail("не вычислено: " + computed.error().message());
  const double x = *computed;
  if (!std::isfinite(x)) return fail("вычислено не конечное число");
  const std::optional<double> certified = ReadCertified(c.Certified);
  if (!certified) return fail(util::Format("аттестованное значение не прочитано: «%s»", c.Certified));
  const double lre = LogRelativeError(x, *certified);
  out.Computed = ComputedText(x);
  // Shown to one decimal, rounded down: a shown 9,0 never hides an 8,96.
  out.LRE = std::floor(lre * 10) / 10;
  out.Passed = Passes(c.Required, x, *certified, lre, c.Certified);
  if (!out.Passed) return fail("требование не выполнено");
  return out;
}

}  // namespace verification
