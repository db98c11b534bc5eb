#include "conclusion/parts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "conclusion/texts.h"
#include "util/utf8.h"

namespace conclusion {

namespace {

// Enough for the exact expansion of any double's fraction (≤ 1074 digits).
constexpr int kMaxDecimals = 1100;
// Integer digits of the largest double, sign and point.
constexpr int kIntegerRoom = 312;

}  // namespace

std::string NumRu(double v, int decimals) {
  if (!std::isfinite(v)) return "—";
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  std::string buf(static_cast<size_t>(kIntegerRoom + decimals), '\0');
  const std::to_chars_result res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed,
                                                 decimals);
  buf.resize(static_cast<size_t>(res.ptr - buf.data()));
  std::replace(buf.begin(), buf.end(), '.', ',');
  return buf;
}

Thresholds NormalizeThresholds(double excellent, double acceptable, double warning) {
  // NaN fails every comparison, so only the finiteness of `excellent` needs
  // its own test.
  const bool valid = warning > 0 && acceptable >= warning && excellent >= acceptable && std::isfinite(excellent);
  if (!valid) return kDefaultThresholds;
  return Thresholds{excellent, acceptable, warning};
}

std::string PctWithBase(double pct, std::string_view base) {
  std::string out = NumRu(pct, 2) + " %";
  const std::string trimmed = util::TrimSpace(base);
  if (!trimmed.empty()) out += " " + trimmed;
  return out;
}

std::string NdcSentence(int ndcFloor, bool ndcOk) {
  if (ndcOk && ndcFloor <= 0) return std::string(text::kNdcUnlimited);
  std::string out(text::kNdcIs);
  out += std::to_string(ndcFloor);
  out += ndcOk ? text::kNdcSeparates : std::string_view(". ");
  return out;
}

}  // namespace conclusion
