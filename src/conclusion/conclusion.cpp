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
  const Thresholds t = NormalizeThresholds(excellent, acceptable, warning);
  if (cpk >= t.Excellent) return std::string(text::kCpkExcellent);
  if (cpk >= t.Acceptable) return std::string(text::kCpkAcceptable);
  if (cpk >= t.Warning) return std::string(text::kCpkWarning);
  return std::string(text::kCpkCritical);
}

std::string ForOneSided(Side side) {
  return std::string(side == Side::Upper ? text::kOneSidedUpper : text::kOneSidedLower);
}

std::string ForModel(bool normal, std::string_view title, double pValue, double ppk, ModelFit fit) {
  if (fit == ModelFit::NoneFitted) return std::string(text::kModelNoneFitted);
  std::string out = normal ? util::Format(text::kModelNormalFormat, NumRu(pValue, 3))
                           : util::Format(text::kModelFormat, std::string(title), NumRu(pValue, 3), NumRu(ppk, 2));
  if (fit == ModelFit::Poor) out += " " + std::string(text::kModelPoorFit);
  return out;
}

std::string ForStability(int outOfLimits, int ruleHits) {
  if (outOfLimits <= 0 && ruleHits <= 0) return std::string(text::kStable);
  return util::Format(text::kUnstableFormat, std::max(0, outOfLimits), std::max(0, ruleHits));
}

std::string ForAttribute(int outOfLimits, double capabilityP, std::string_view label) {
  std::string name = util::TrimSpace(label);
  if (name.empty()) name = "CL";
  std::string out;
  if (!std::isfinite(capabilityP)) {
    out = text::kAttrLevelUnknown;
  } else {
    out = std::string(text::kAttrLevel) + name + " = " + NumRu(capabilityP, 4) + ". ";
  }
  if (outOfLimits > 0) {
    out += util::Format(text::kAttrBeyondFormat, outOfLimits);
  } else {
    out += text::kAttrInControl;
  }
  return out;
}

std::string ForGRR(const GRRFigures& f) {
  if (!std::isfinite(f.PctGRR)) return std::string(text::kGRRUndefined);
  const std::string p = PctWithBase(f.PctGRR, f.Base);
  const std::string verdict = util::TrimSpace(f.Verdict);
  std::string out;
  if (verdict == "acceptable") {
    out = std::string(text::kGRRAcceptable) + p + ". " + NdcSentence(f.NdcFloor, f.NdcOk) +
          std::string(text::kGRRAcceptableEnd);
  } else if (verdict == "conditional") {
    out = std::string(text::kGRRConditional) + p + std::string(text::kGRRConditionalEnd);
  } else if (verdict == "unacceptable") {
    out = std::string(text::kGRRUnacceptable) + p + std::string(text::kGRRUnacceptableEnd);
  } else {
    return std::string(text::kGRRNoVerdict) + p + std::string(text::kGRRNoVerdictEnd);
  }
  if (!f.NdcOk) {
    out += text::kNdcFailed;
    out += std::to_string(f.NdcFloor);
    out += text::kNdcFailedEnd;
  }
  return out;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    const std::string trimmed = util::TrimSpace(part);
    if (trimmed.empty()) continue;
    if (!out.empty()) out += ' ';
    out += trimmed;
  }
  return out;
}

}  // namespace conclusion
