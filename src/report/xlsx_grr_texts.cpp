#include "report/xlsx_grr_texts.h"

#include <algorithm>
#include <cmath>

#include "conclusion/conclusion.h"
#include "conclusion/texts.h"
#include "report/texts.h"
#include "util/format.h"
#include "util/shortest.h"
#include "util/utf8.h"

namespace report {

std::string PctRu(double v) {
  if (!std::isfinite(v)) return "—";
  std::string out = util::FormatPlain(util::ToShortestDigits(v));
  std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

std::string GrrVerdictRu(std::string_view verdict, const msa::VerdictThresholds& t) {
  if (verdict == msa::VerdictAcceptable) return util::Format(text::kGRRVerdictAcceptable, PctRu(t.AcceptPct));
  if (verdict == msa::VerdictConditional)
    return util::Format(text::kGRRVerdictConditional, PctRu(t.AcceptPct), PctRu(t.ConditionalPct));
  return util::Format(text::kGRRVerdictUnacceptable, PctRu(t.ConditionalPct));
}

std::string GrrOperatorLetter(int j) { return msa::OperatorLabel({}, j); }

std::string GrrOperatorTitle(const std::vector<std::string>& names, int j) {
  const std::string letter = GrrOperatorLetter(j);
  const std::string name = msa::OperatorLabel(names, j);
  if (name == letter) return std::string(text::kGRROperator) + letter;
  return letter + " — " + name;
}

std::string GrrOperatorLegend(const std::vector<std::string>& names, int operators) {
  std::string out;
  bool named = false;
  for (int j = 0; j < operators; ++j) {
    std::string item = GrrOperatorLetter(j);
    if (j < static_cast<int>(names.size()) && !util::TrimSpace(names[j]).empty()) {
      item += " — " + msa::OperatorLabel(names, j);
      named = true;
    }
    if (!out.empty()) out += " · ";
    out += item;
  }
  return named ? out : "";
}

double GrrWrapHeight(std::string_view text, int width) {
  const size_t perLine = static_cast<size_t>(std::max(width, 20));
  size_t lines = 1;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    const std::string_view para = text.substr(start, end == std::string_view::npos ? end : end - start);
    lines += std::max<size_t>(1, (util::Utf8Length(para) + perLine - 1) / perLine);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::clamp(15.0 * static_cast<double>(lines), 20.0, 400.0);
}

std::string GrrDropNDC(std::string_view text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t stop = text.find(". ", start);
    const size_t end = stop == std::string_view::npos ? text.size() : stop + 2;
    const std::string_view piece = text.substr(start, end - start);
    if (piece.find("ndc") == std::string_view::npos) out += piece;
    start = end;
  }
  return util::TrimSpace(out);
}

std::string GrrConclusionText(const msa::GRRResult& r) {
  const std::string byTV = conclusion::ForGRR(
      {r.PctGRR, r.VerdictTV, r.NDCFloor, r.NDCOk, std::string(conclusion::text::kBaseTotalVariation)});
  if (!r.PctGRRTol) return byTV;
  const std::string byTol = GrrDropNDC(conclusion::ForGRR(
      {*r.PctGRRTol, r.VerdictTol, r.NDCFloor, r.NDCOk, std::string(conclusion::text::kBaseTolerance)}));
  return byTV + "\n" + byTol;
}

std::string GrrConclusionText(const msa::RangeResult& r) {
  if (!r.PctGRRTol) return std::string(text::kGRRRangeNoToleranceConclusion);
  const std::string byTol = GrrDropNDC(
      conclusion::ForGRR({*r.PctGRRTol, r.VerdictTol, 0, true, std::string(conclusion::text::kBaseTolerance)}));
  return conclusion::Join({byTol, std::string(text::kGRRRangeNoNDC)});
}

}  // namespace report
