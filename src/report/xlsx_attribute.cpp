/*
 * Lays out the one-sheet protocol of an attribute chart, with each block under a section heading
 * at a fixed row: the shared head, the characteristic rows, the posted chart picture, the centre
 * line and limits with the out-of-limits count, the capability figure, the conclusion and the
 * signatures. The chart type picks its Russian names from a small table. UpperLimitCells and
 * LowerLimitCells turn the per-point limits into either one number or a "lo … hi" range with its
 * label. Each build makes its own workbook and returns its serialised bytes or the first creation
 * error.
 */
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

// The last column of the sheet; every section heading and the wrapped conclusion span A up to it.
constexpr std::string_view kLast = "H";
// The line width handed to SpcWrapText when it wraps the conclusion across A…H.
constexpr int kConclusionWidth = 124;

struct AttrNames {
  std::string_view Type, Chart, Capability;
};

constexpr AttrNames kAttrNames[] = {
    {"P", "p-карта (доля несоответствующих)", "p̄ (средняя доля несоответствующих)"},
    {"NP", "np-карта (число несоответствующих)", "p̄ (средняя доля несоответствующих)"},
    {"C", "c-карта (число несоответствий)", "c̄ (среднее число несоответствий)"},
    {"U", "u-карта (несоответствий на единицу)", "ū (несоответствий на единицу)"},
};

// An unknown type keeps its own code but gets empty names, so F11 stays blank and the label in A39
// is just ":".
AttrNames NamesOf(std::string_view type) {
  for (const AttrNames& n : kAttrNames)
    if (n.Type == type) return n;
  return {type, "", ""};
}

std::string Range4(double lo, double hi) { return FixedComma(lo, 4) + " … " + FixedComma(hi, 4); }

std::int64_t Sum(const std::vector<std::int64_t>& v) {
  std::int64_t s = 0;
  // Any addition that overflows sets the running sum to INT64_MAX instead of a wrapped value; an
  // empty vector sums to 0.
  for (std::int64_t x : v) s = __builtin_add_overflow(s, x, &s) ? INT64_MAX : s;
  return s;
}

// The inspected units: Σ sampleSizes, or samples × sampleSize for np.
std::int64_t InspectedUnits(const Request& req, size_t samples) {
  // For np only the single SampleSize counts. For example, 25 samples of 50 units give 1250, and a
  // product beyond int64 gives INT64_MAX.
  if (req.ChartType == compute::kChartNP) {
    std::int64_t units = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(samples), req.SampleSize, &units)) return INT64_MAX;
    return units;
  }
  return Sum(req.SampleSizes);
}

// The value cell gets c.Number in the bold four-decimal style when c.Text is empty, and otherwise
// the text in the plain value style.
void WriteLimit(Sheet& sheet, std::string_view labelCell, std::string_view valueCell, const LimitCells& c,
                const Styles& st, lxw_format* num4) {
  sheet.Text(labelCell, c.Label, st.Label);
  if (c.Text.empty()) {
    sheet.Number(valueCell, c.Number, num4);
  } else {
    sheet.Text(valueCell, c.Text, st.Value);
  }
}

}  // namespace

LimitCells UpperLimitCells(const compute::AttributeResult& a) {
  // A chart with no upper limits at all gets the text "—" as its value.
  if (a.UCL.empty()) return {std::string(text::kAttrUCL), "—", 0};
  const auto [lo, hi] = std::minmax_element(a.UCL.begin(), a.UCL.end());
  // Equal limits give one number. Differing ones give the stepped label and a range: {0.12, 0.15,
  // 0.12} gives "0,1200 … 0,1500".
  if (*lo == *hi) return {std::string(text::kAttrUCL), "", *lo};
  return {std::string(text::kAttrUCLStep), Range4(*lo, *hi), 0};
}

LimitCells LowerLimitCells(const compute::AttributeResult& a) {
  // A point without a lower limit holds an empty optional; only the present limits enter the
  // range.
  std::vector<double> present;
  for (const auto& l : a.LCL)
    if (l) present.push_back(*l);
  const std::string label(text::kAttrLCL);
  if (present.empty()) return {label, std::string(text::kAttrNoLCL), 0};
  const auto [lo, hi] = std::minmax_element(present.begin(), present.end());
  const size_t missing = a.LCL.size() - present.size();
  // When some points lack a lower limit, the value is always text: the range followed by the count
  // of those points, even if all the present limits are equal.
  if (missing > 0) {
    return {label, Range4(*lo, *hi) + util::Format(text::kAttrLCLPartial, missing), 0};
  }
  if (*lo == *hi) return {label, "", *lo};
  return {label, Range4(*lo, *hi), 0};
}

util::Result<std::string> BuildAttributeXLSX(const Request& req, const compute::AttributeAnalysis& analysed,
                                             const Signatures& signs) {
  const compute::AttributeResult& a = analysed.Chart;
  const AttrNames names = NamesOf(req.ChartType);

  // A failure to create the workbook or the sheet returns its error at once, before anything is
  // written.
  auto wb = Workbook::Create();
  if (!wb) return wb.error();
  Workbook& book = **wb;
  auto created = book.AddSheet(text::kSheetProtocol);
  if (!created) return created.error();
  Sheet& sheet = *created;
  static constexpr std::pair<std::string_view, double> kWidths[] = {{"A", 24}, {"B", 16}, {"C", 18}, {"D", 14},
                                                                    {"E", 16}, {"F", 16}, {"G", 8},  {"H", 12}};
  for (const auto& [col, width] : kWidths) sheet.ColumnWidth(col, width);
  const Styles st = RegisterStyles(book);
  lxw_format* num4 = MakeStyle(book, {.Bold = true, .NumFormat = "0.0000"});

  // The shared head fills the rows before the first section heading at row 10.
  WriteProtocolHead(book, sheet, st, req, text::kAttrTitle, text::kAttrSubtitle);

  SectionHeading(sheet, 10, kLast, text::kAttrFeature, st.BlockH);
  sheet.Text("A11", text::kParameter, st.Label);
  sheet.Text("B11", req.ParamName, st.Value);
  sheet.Text("E11", text::kChartType, st.Label);
  sheet.Text("F11", names.Chart, st.Value);
  sheet.Text("A12", text::kAttrSamples, st.Label);
  // The sample count is the number of chart points, not the length of the posted counts.
  sheet.Integer("B12", static_cast<std::int64_t>(a.Points.size()), st.Value);
  sheet.Text("C12", text::kAttrSumCounts, st.Label);
  sheet.Integer("D12", Sum(req.Counts), st.Value);
  // Inspected units are shown only when positive, so a zero or missing sample size leaves E12:F12
  // empty.
  if (const std::int64_t units = InspectedUnits(req, a.Points.size()); units > 0) {
    sheet.Text("E12", text::kAttrSumUnits, st.Label);
    sheet.Integer("F12", units, st.Value);
  }
  if (!req.LimitsOrigin.empty()) {
    sheet.Text("A13", text::kLimitsOrigin, st.Label);
    sheet.Text("B13", req.LimitsOrigin, st.Value);
  }

  SectionHeading(sheet, 14, kLast, text::kAttrChart, st.BlockH);
  // A picture that decodes is anchored at A15, with the rows up to the next heading at 33. A
  // placement failure writes its reason in A15. An absent or undecodable picture writes the
  // preview note there instead.
  if (auto chart = DecodePNG(req.ChartPNG)) {
    const std::string why = PlacePicture(sheet, "A15", *chart, PicOpts{});
    if (!why.empty()) sheet.Text("A15", std::string(text::kChartNotPlaced) + why + ")", st.Label);
  } else {
    sheet.Text("A15", text::kChartInPreview, st.Label);
  }

  SectionHeading(sheet, 33, kLast, text::kFigures, st.BlockH);
  sheet.Text("A34", text::kAttrCL, st.Label);
  sheet.Number("B34", a.CL, num4);
  // C34:D34 and E34:F34 each hold a label and either a four-decimal number or a range text.
  WriteLimit(sheet, "C34", "D34", UpperLimitCells(a), st, num4);
  WriteLimit(sheet, "E34", "F34", LowerLimitCells(a), st, num4);
  sheet.Text("A35", text::kBeyond, st.Label);
  sheet.Integer("B35", static_cast<std::int64_t>(a.OutOfLimits.size()), st.Value);
  // The warning row appears only when the result carries an adequacy message.
  if (!a.AdequacyMsg.empty()) {
    sheet.Text("A36", text::kAttrWarning, st.Label);
    sheet.Text("B36", a.AdequacyMsg, st.Value);
  }

  SectionHeading(sheet, 38, kLast, text::kAttrCapability, st.BlockH);
  sheet.Text("A39", std::string(names.Capability) + ":", st.Label);
  sheet.Number("B39", a.CapabilityP, num4);
  sheet.Text("E39", text::kAttrBasis, st.Label);
  sheet.Text("F39", text::kAttrBasisText, st.Value);

  SectionHeading(sheet, 41, kLast, text::kAttrConclusion, st.BlockH);
  SpcWrapText(sheet, 42, kLast, analysed.Conclusion, st.Wrap, kConclusionWidth);
  SectionHeading(sheet, 44, kLast, text::kAttrSignatures, st.BlockH);
  // SpcSignRows returns the last row it used; the anchor line goes one row below it.
  const int after = SpcSignRows(sheet, 45, kLast, req.Info.Operator, signs, st.Label, st.Value);
  WriteAnchorLine(sheet, after + 1, kLast, req.Info, st.Subtitle);
  return book.Finish();
}

}  // namespace report
