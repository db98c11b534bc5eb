#include "conclusion/conclusion.h"

#include <algorithm>
#include <cmath>

#include "conclusion/parts.h"
#include "conclusion/texts.h"
#include "util/format.h"
#include "util/utf8.h"

namespace conclusion {

std::string ForCapability(double cpk, double excellent, double acceptable, double warning) {
  if (!std::isfinite(cpk)) return std::string(text::kCpkUndefined);
  const Thresholds t = normalizeThresholds(excellent, acceptable, warning);
  if (cpk >= t.excellent) return std::string(text::kCpkExcellent);
  if (cpk >= t.acceptable) return std::string(text::kCpkAcceptable);
  if (cpk >= t.warning) return std::string(text::kCpkWarning);
  return std::string(text::kCpkCritical);
}

std::string ForOneSided(Side side) {
  return std::string(side == Side::Upper ? text::kOneSidedUpper : text::kOneSidedLower);
}

std::string ForModel(bool normal, std::string_view title, double pValue, double ppk, ModelFit fit) {
  if (fit == ModelFit::NoneFitted) return std::string(text::kModelNoneFitted);
  std::string out = normal ? util::format(text::kModelNormalFormat, numRu(pValue, 3))
                           : util::format(text::kModelFormat, std::string(title), numRu(pValue, 3), numRu(ppk, 2));
  if (fit == ModelFit::Poor) out += " " + std::string(text::kModelPoorFit);
  return out;
}

std::string ForStability(int outOfLimits, int ruleHits) {
  if (outOfLimits <= 0 && ruleHits <= 0) return std::string(text::kStable);
  return util::format(text::kUnstableFormat, std::max(0, outOfLimits), std::max(0, ruleHits));
}

std::string ForAttribute(int outOfLimits, double capabilityP, std::string_view label) {
  std::string name = util::trimSpace(label);
  if (name.empty()) name = "CL";
  std::string out;
  if (!std::isfinite(capabilityP)) {
    out = text::kAttrLevelUnknown;
  } else {
    out = std::string(text::kAttrLevel) + name + " = " + numRu(capabilityP, 4) + ". ";
  }
  if (outOfLimits > 0) {
    out += util::format(text::kAttrBeyondFormat, outOfLimits);
  } else {
    out += text::kAttrInControl;
  }
  return out;
}

std::string ForGRR(const GRRFigures& f) {
  if (!std::isfinite(f.pctGRR)) return std::string(text::kGRRUndefined);
  const std::string p = pctWithBase(f.pctGRR, f.base);
  const std::string verdict = util::trimSpace(f.verdict);
  std::string out;
  if (verdict == "acceptable") {
    out = std::string(text::kGRRAcceptable) + p + ". " + ndcSentence(f.ndcFloor, f.ndcOk) +
          std::string(text::kGRRAcceptableEnd);
  } else if (verdict == "conditional") {
    out = std::string(text::kGRRConditional) + p + std::string(text::kGRRConditionalEnd);
  } else if (verdict == "unacceptable") {
    out = std::string(text::kGRRUnacceptable) + p + std::string(text::kGRRUnacceptableEnd);
  } else {
    return std::string(text::kGRRNoVerdict) + p + std::string(text::kGRRNoVerdictEnd);
  }
  if (!f.ndcOk) {
    out += text::kNdcFailed;
    out += std::to_string(f.ndcFloor);
    out += text::kNdcFailedEnd;
  }
  return out;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    const std::string trimmed = util::trimSpace(part);
    if (trimmed.empty()) continue;
    if (!out.empty()) out += ' ';
    out += trimmed;
  }
  return out;
}

}  // namespace conclusion
