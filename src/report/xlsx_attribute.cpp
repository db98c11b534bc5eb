#include "report/xlsx_attribute.h"

#include <algorithm>

#include "report/fixed.h"
#include "report/passport.h"
#include "report/picture.h"
#include "report/pieces.h"
#include "report/styles.h"
#include "report/texts.h"
#include "report/workbook.h"
#include "util/format.h"

namespace report {

namespace {

constexpr std::string_view kLast = "H";
constexpr int kConclusionWidth = 124;

struct AttrNames {
  std::string_view type, chart, capability;
};

constexpr AttrNames kAttrNames[] = {
    {"P", "p-карта (доля несоответствующих)", "p̄ (средняя доля несоответствующих)"},
    {"NP", "np-карта (число несоответствующих)", "p̄ (средняя доля несоответствующих)"},
    {"C", "c-карта (число несоответствий)", "c̄ (среднее число несоответствий)"},
    {"U", "u-карта (несоответствий на единицу)", "ū (несоответствий на единицу)"},
};

AttrNames namesOf(std::string_view type) {
  for (const AttrNames& n : kAttrNames)
    if (n.type == type) return n;
  return {type, "", ""};
}

std::string range4(double lo, double hi) { return FixedComma(lo, 4) + " … " + FixedComma(hi, 4); }

std::int64_t sum(const std::vector<std::int64_t>& v) {
  std::int64_t s = 0;
  for (std::int64_t x : v) s = __builtin_add_overflow(s, x, &s) ? INT64_MAX : s;
  return s;
}

// The inspected units: Σ sampleSizes, or samples × sampleSize for np.
std::int64_t inspectedUnits(const Request& req, size_t samples) {
  if (req.ChartType == compute::kChartNP) {
    std::int64_t units = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(samples), req.SampleSize, &units)) return INT64_MAX;
    return units;
  }
  return sum(req.SampleSizes);
}

void writeLimit(Sheet& sheet, std::string_view labelCell, std::string_view valueCell, const LimitCells& c,
                const Styles& st, lxw_format* num4) {
  sheet.text(labelCell, c.label, st.label);
  if (c.text.empty()) {
    sheet.number(valueCell, c.number, num4);
  } else {
    sheet.text(valueCell, c.text, st.value);
  }
}

}  // namespace

LimitCells upperLimitCells(const compute::AttributeResult& a) {
  if (a.UCL.empty()) return {std::string(text::kAttrUCL), "—", 0};
  const auto [lo, hi] = std::minmax_element(a.UCL.begin(), a.UCL.end());
  if (*lo == *hi) return {std::string(text::kAttrUCL), "", *lo};
  return {std::string(text::kAttrUCLStep), range4(*lo, *hi), 0};
}

LimitCells lowerLimitCells(const compute::AttributeResult& a) {
  std::vector<double> present;
  for (const auto& l : a.LCL)
    if (l) present.push_back(*l);
  const std::string label(text::kAttrLCL);
  if (present.empty()) return {label, std::string(text::kAttrNoLCL), 0};
  const auto [lo, hi] = std::minmax_element(present.begin(), present.end());
  const size_t missing = a.LCL.size() - present.size();
  if (missing > 0) {
    return {label, range4(*lo, *hi) + util::format(text::kAttrLCLPartial, missing), 0};
  }
  if (*lo == *hi) return {label, "", *lo};
  return {label, range4(*lo, *hi), 0};
}

util::Result<std::string> BuildAttributeXLSX(const Request& req, const compute::AttributeAnalysis& analysed,
                                             const Signatures& signs) {
  const compute::AttributeResult& a = analysed.chart;
  const AttrNames names = namesOf(req.ChartType);

  auto wb = Workbook::Create();
  if (!wb) return wb.error();
  Workbook& book = **wb;
  auto created = book.addSheet(text::kSheetProtocol);
  if (!created) return created.error();
  Sheet& sheet = *created;
  static constexpr std::pair<std::string_view, double> kWidths[] = {{"A", 24}, {"B", 16}, {"C", 18}, {"D", 14},
                                                                    {"E", 16}, {"F", 16}, {"G", 8},  {"H", 12}};
  for (const auto& [col, width] : kWidths) sheet.columnWidth(col, width);
  const Styles st = registerStyles(book);
  lxw_format* num4 = makeStyle(book, {.bold = true, .numFormat = "0.0000"});

  writeProtocolHead(book, sheet, st, req, text::kAttrTitle, text::kAttrSubtitle);

  sectionHeading(sheet, 10, kLast, text::kAttrFeature, st.blockH);
  sheet.text("A11", text::kParameter, st.label);
  sheet.text("B11", req.ParamName, st.value);
  sheet.text("E11", text::kChartType, st.label);
  sheet.text("F11", names.chart, st.value);
  sheet.text("A12", text::kAttrSamples, st.label);
  sheet.integer("B12", static_cast<std::int64_t>(a.Points.size()), st.value);
  sheet.text("C12", text::kAttrSumCounts, st.label);
  sheet.integer("D12", sum(req.Counts), st.value);
  if (const std::int64_t units = inspectedUnits(req, a.Points.size()); units > 0) {
    sheet.text("E12", text::kAttrSumUnits, st.label);
    sheet.integer("F12", units, st.value);
  }

  sectionHeading(sheet, 14, kLast, text::kAttrChart, st.blockH);
  if (auto chart = decodePNG(req.ChartPNG)) {
    const std::string why = placePicture(sheet, "A15", *chart, PicOpts{});
    if (!why.empty()) sheet.text("A15", std::string(text::kChartNotPlaced) + why + ")", st.label);
  } else {
    sheet.text("A15", text::kChartInPreview, st.label);
  }

  sectionHeading(sheet, 33, kLast, text::kFigures, st.blockH);
  sheet.text("A34", text::kAttrCL, st.label);
  sheet.number("B34", a.CL, num4);
  writeLimit(sheet, "C34", "D34", upperLimitCells(a), st, num4);
  writeLimit(sheet, "E34", "F34", lowerLimitCells(a), st, num4);
  sheet.text("A35", text::kBeyond, st.label);
  sheet.integer("B35", static_cast<std::int64_t>(a.OutOfLimits.size()), st.value);
  if (!a.AdequacyMsg.empty()) {
    sheet.text("A36", text::kAttrWarning, st.label);
    sheet.text("B36", a.AdequacyMsg, st.value);
  }

  sectionHeading(sheet, 38, kLast, text::kAttrCapability, st.blockH);
  sheet.text("A39", std::string(names.capability) + ":", st.label);
  sheet.number("B39", a.CapabilityP, num4);
  sheet.text("E39", text::kAttrBasis, st.label);
  sheet.text("F39", text::kAttrBasisText, st.value);

  sectionHeading(sheet, 41, kLast, text::kAttrConclusion, st.blockH);
  spcWrapText(sheet, 42, kLast, analysed.conclusion, st.wrap, kConclusionWidth);
  sectionHeading(sheet, 44, kLast, text::kAttrSignatures, st.blockH);
  spcSignRows(sheet, 45, kLast, req.meta.Operator, signs, st.label, st.value);
  return book.finish();
}

}  // namespace report
