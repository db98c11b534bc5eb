#include "report/xlsx.h"

#include <algorithm>

#include "report/dates.h"
#include "report/fixed.h"
#include "report/passport.h"
#include "report/picture.h"
#include "report/pieces.h"
#include "report/styles.h"
#include "report/texts.h"
#include "report/values_sheet.h"
#include "report/workbook.h"
#include "util/format.h"

namespace report {

namespace {

constexpr std::string_view kLast = "H";
constexpr int kConclusionWidth = 118;
constexpr double kChartWidth = 430;
constexpr double kHistWidth = 300;
constexpr size_t kEventsShown = 5;

std::string chartName(const compute::Result& r) {
  if (r.ChartType == compute::kChartXR) return util::format("X-R (n=%d)", r.N);
  if (r.ChartType == compute::kChartXS) return util::format("X-S (n=%d)", r.N);
  if (r.ChartType == compute::kChartMeR) return util::format("Me-R (n=%d)", r.N);
  return "X-MR (n=1)";
}

std::string joinedPoints(const std::vector<int>& indices) {
  std::string out;
  for (int i : indices) {
    if (!out.empty()) out += ", ";
    out += std::to_string(static_cast<long long>(i) + 1);
  }
  return out;
}

void writeCharts(Sheet& sheet, const Styles& st, const Request& req) {
  if (auto chart = decodePNG(req.ChartPNG)) {
    const std::string why = placePicture(sheet, "A16", *chart, picOpts(*chart, kChartWidth));
    if (!why.empty()) sheet.text("A16", std::string(text::kChartNotPlaced) + why + ")", st.label);
  } else {
    sheet.text("A16", text::kChartInPreview, st.label);
  }
  if (auto hist = decodePNG(req.HistPNG)) {
    const std::string why = placePicture(sheet, "H16", *hist, picOpts(*hist, kHistWidth));
    if (!why.empty()) sheet.text("H16", std::string(text::kHistNotPlaced) + why + ")", st.label);
  }
}

void writeEvents(Sheet& sheet, const Styles& st, const std::vector<ReportEvent>& events) {
  if (events.empty()) return;
  sheet.text("H27", text::kEvents, st.label);
  for (size_t i = 0; i < events.size() && i < kEventsShown; ++i)
    sheet.text("H" + std::to_string(28 + i), eventLine(events[i]), st.label);
  if (events.size() > kEventsShown)
    sheet.text("H33", util::format(text::kEventsMore, events.size() - kEventsShown), st.label);
}

// The number styles of a protocol's figures: the tolerance with the
// characteristic's decimals, levels and limits with one more (at least 3, as
// on screen), the raw values with the data's own; 3 decimals (values:
// general) when none were given.
struct FigureStyles {
  lxw_format* tolerance;
  lxw_format* level;
  lxw_format* value;
};

FigureStyles FigureStylesOf(Workbook& book, const Styles& st, const std::optional<std::int64_t>& decimals) {
  if (!decimals) return {st.num3, st.num3, nullptr};
  const std::int64_t d = std::clamp<std::int64_t>(*decimals, 0, 6);
  return {DecimalStyle(book, d, true), DecimalStyle(book, std::clamp<std::int64_t>(d + 1, 3, 6), true),
          DecimalStyle(book, d, false)};
}

void writeFigures(Sheet& sheet, const Styles& st, lxw_format* level, const compute::Result& r) {
  const std::string upper = r.ChartType == compute::kChartXR ? "X̿" : "X̄";
  const std::string& lower = r.RLabel;
  sheet.merge("A35:D35", st.colHead);
  sheet.text("A35", util::format(text::kUpperChart, upper), st.colHead);
  sheet.merge("E35:H35", st.colHead);
  sheet.text("E35", util::format(text::kLowerChart, lower), st.colHead);
  sheet.text("A36", upper + " (CL):", st.label);
  sheet.number("B36", r.XBar, level);
  sheet.text("E36", lower + "\u0304 (CL):", st.label);
  sheet.number("F36", r.RBar, level);
  sheet.text("A37", "UCL(x):", st.label);
  sheet.number("B37", r.UCLX, level);
  sheet.text("E37", "UCL(" + lower + "):", st.label);
  sheet.number("F37", r.UCLR, level);
  sheet.text("A38", "LCL(x):", st.label);
  sheet.number("B38", r.LCLX, level);
  sheet.text("E38", "LCL(" + lower + "):", st.label);
  if (r.LCLR) {
    sheet.number("F38", *r.LCLR, level);
  } else {
    sheet.text("F38", text::kNoLowerLimit, st.value);
  }
  sheet.text("A39", "σ̂:", st.label);
  sheet.number("B39", r.SigmaHat, level);
  sheet.text("A40", text::kBeyond, st.label);
  sheet.integer("B40", static_cast<std::int64_t>(r.OutOfLimitsX.size()), st.value);
  sheet.text("E40", text::kBeyond, st.label);
  sheet.integer("F40", static_cast<std::int64_t>(r.OutOfLimitsR.size()), st.value);
  const SPCRuleHits hits = spcRuleHits(r);
  const std::string rules = ruleSummary(lower, hits.upper, hits.lower);
  if (!rules.empty()) {
    sheet.text("A41", text::kSpecialCauses, st.label);
    sheet.merge("B41:H41");
    sheet.text("B41", rules, st.value);
  }
}

void writeCapability(Workbook& wb, Sheet& sheet, const Styles& st, const compute::Result& r) {
  sheet.text("A44", "Cp:", st.label);
  setIndex(sheet, "B44", r.Cp, st.num2);
  sheet.text("C44", "Cpk:", st.label);
  setIndex(sheet, "D44", r.Cpk, st.num2);
  sheet.text("E44", text::kProcessStatus, st.label);
  sheet.merge("F44:H44");
  sheet.text("F44", statusRu(r.Status), statusStyle(wb, r.Status));
  sheet.rowHeight(44, 24);
  sheet.text("A45", "Pp:", st.label);
  setIndex(sheet, "B45", r.Pp, st.num2);
  sheet.text("C45", "Ppk:", st.label);
  setIndex(sheet, "D45", r.Ppk, st.num2);
  sheet.text("E45", text::kPPM, st.label);
  setIndex(sheet, "F45", r.PpmExpected, st.num2);
  sheet.text("A46", text::kNormality, st.label);
  sheet.merge("B46:H46");
  sheet.text("B46", normalityLine(r.Normality), st.value);
}

}  // namespace

void writeProtocolHead(Workbook& book, Sheet& sheet, const Styles& st, const Request& req, std::string_view title,
                       std::string_view subtitle) {
  sheet.merge("A1:H1");
  sheet.text("A1", title, st.title);
  sheet.rowHeight(1, 26);
  sheet.merge("A2:H2");
  sheet.text("A2", subtitle, st.subtitle);
  writeVoidBanner(book, sheet, req.meta, kLast);
  sectionHeading(sheet, 4, kLast, text::kPassport, st.blockH);
  writeSPCPassport(sheet, st, req);
}

void writeSPCPassport(Sheet& sheet, const Styles& st, const Request& req) {
  const Meta& m = req.meta;
  auto pair = [&](std::string_view labelCell, std::string_view label, std::string_view valueCell,
                  std::string_view value) {
    sheet.text(labelCell, label, st.label);
    sheet.text(valueCell, value, st.value);
  };
  pair("A5", text::kProtocolNo, "B5", m.ProtocolNo);
  pair("E5", text::kDate, "F5", m.Date);
  pair("A6", text::kController, "B6", m.Operator);
  pair("E6", text::kWorkshop, "F6", m.Workshop);
  pair("A7", text::kPart, "B7", m.PartName);
  pair("E7", text::kDrawing, "F7", m.DrawingNo);
  pair("A8", text::kBatch, "B8", m.BatchNo);
  if (!req.Instrument.empty()) pair("E8", text::kInstrument, "F8", req.Instrument);
  const std::string warning = spcVerificationNote(req.InstrumentVerifiedUntil, m.Date);
  if (!warning.empty()) {
    sheet.merge("A9:H9", st.warn);
    sheet.text("A9", warning, st.warn);
  }
}

SPCRuleHits spcRuleHits(const compute::Result& analysed) { return {analysed.RuleHitsX, analysed.RuleHitsR}; }

std::string eventLine(const ReportEvent& e) {
  std::string out = e.PointIndex > 0 ? util::format(text::kEventAfter, e.PointIndex) : std::string(text::kEventBefore);
  out += " · " + e.EventType;
  if (!e.Comment.empty()) out += " — " + e.Comment;
  if (!e.CreatedBy.empty()) out += " (" + e.CreatedBy + ")";
  return out;
}

std::string ruleSummary(std::string_view lowerLabel, const std::vector<compute::RuleHit>& upper,
                        const std::vector<compute::RuleHit>& lower) {
  std::string out;
  auto add = [&](const std::vector<compute::RuleHit>& hits, std::string_view series) {
    for (const compute::RuleHit& h : hits) {
      if (!out.empty()) out += " · ";
      out += util::format(text::kRuleItem, h.Rule, series, joinedPoints(h.Indices));
    }
  };
  add(upper, "X");
  add(lower, lowerLabel);
  return out;
}

std::string normalityLine(const compute::NormalityCheck& n) {
  if (!n.Performed) return n.Note;
  return util::format(text::kNormalityLine, FixedComma(n.A2Star, 3),
                      n.Normal ? text::kNormalNotRejected : text::kNormalRejected);
}

util::Result<std::string> BuildXLSX(const Request& req, const compute::ChartAnalysis& analysed,
                                    const Signatures& signs) {
  const compute::Result& r = analysed.chart;

  auto wb = Workbook::Create();
  if (!wb) return wb.error();
  Workbook& book = **wb;
  auto created = book.addSheet(text::kSheetProtocol);
  if (!created) return created.error();
  Sheet& sheet = *created;
  static constexpr std::pair<std::string_view, double> kWidths[] = {{"A", 22}, {"B", 14}, {"C", 16}, {"D", 14},
                                                                    {"E", 16}, {"F", 16}, {"G", 8},  {"H", 12}};
  for (const auto& [col, width] : kWidths) sheet.columnWidth(col, width);
  const Styles st = registerStyles(book);
  const FigureStyles figures = FigureStylesOf(book, st, req.Decimals);

  writeProtocolHead(book, sheet, st, req, text::kSPCTitle, text::kCompany);

  sectionHeading(sheet, 10, kLast, text::kSPCParams, st.blockH);
  sheet.text("A11", text::kParameter, st.label);
  sheet.text("B11", req.ParamName, st.value);
  sheet.text("E11", text::kUnit, st.label);
  sheet.text("F11", req.Unit, st.value);
  sheet.text("A12", text::kNominal, st.label);
  sheet.number("B12", req.Tolerances.Nominal, figures.tolerance);
  sheet.text("C12", text::kLSL, st.label);
  sheet.number("D12", req.Tolerances.LSL, figures.tolerance);
  sheet.text("E12", text::kUSL, st.label);
  sheet.number("F12", req.Tolerances.USL, figures.tolerance);
  sheet.text("A13", text::kChartType, st.label);
  sheet.text("B13", chartName(r), st.value);
  sheet.text("C13", text::kPoints, st.label);
  sheet.integer("D13", static_cast<std::int64_t>(r.XValues.size()), st.value);

  sectionHeading(sheet, 15, kLast, text::kSPCCharts, st.blockH);
  writeCharts(sheet, st, req);
  writeEvents(sheet, st, req.Events);

  sectionHeading(sheet, 34, kLast, text::kFigures, st.blockH);
  writeFigures(sheet, st, figures.level, r);
  sectionHeading(sheet, 43, kLast, text::kSPCCapability, st.blockH);
  writeCapability(book, sheet, st, r);
  sectionHeading(sheet, 48, kLast, text::kConclusion, st.blockH);
  spcWrapText(sheet, 49, kLast, analysed.conclusion, st.wrap, kConclusionWidth);
  sectionHeading(sheet, 51, kLast, text::kSignatures, st.blockH);
  spcSignRows(sheet, 52, kLast, req.meta.Operator, signs, st.label, st.value);
  if (auto values = WriteValuesSheet(book, req, r.ChartType != compute::kChartXMR, st.colHead, figures.value); !values)
    return values.error();
  worksheet_activate(sheet.raw());  // the workbook opens on the protocol
  return book.finish();
}

}  // namespace report
