#include "report/xlsx.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "compute/models.h"
#include "conclusion/parts.h"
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

std::string ChartName(const compute::Result& r) {
  if (r.ChartType == compute::kChartXR) return util::Format("X-R (n=%d)", r.N);
  if (r.ChartType == compute::kChartXS) return util::Format("X-S (n=%d)", r.N);
  if (r.ChartType == compute::kChartMeR) return util::Format("Me-R (n=%d)", r.N);
  return "X-MR (n=1)";
}

std::string JoinedPoints(const std::vector<int>& indices) {
  std::string out;
  for (int i : indices) {
    if (!out.empty()) out += ", ";
    out += std::to_string(static_cast<long long>(i) + 1);
  }
  return out;
}

// A limit or the nominal, or "—" when the passport has none.
void WriteLimit(Sheet& sheet, std::string_view cell, bool has, double v, lxw_format* style) {
  if (has) {
    sheet.Number(cell, v, style);
  } else {
    sheet.Text(cell, text::kNoValue);
  }
}

// A parameter with 5 significant digits and a decimal comma.
std::string Significant(double v) {
  if (!std::isfinite(v)) return std::string(text::kNoValue);
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 5);
  if (ec != std::errc()) return std::string(text::kNoValue);
  std::string out(buf, end);
  std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

std::string_view ParameterSymbol(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kSymbols[] = {
      {"mu", "μ"},     {"sigma", "σ"}, {"shape", "k"}, {"scale", "c"},
      {"lambda", "λ"}, {"gamma", "γ"}, {"delta", "δ"}, {"xi", "ξ"}};
  for (const auto& [n, symbol] : kSymbols) {
    if (n == name) return symbol;
  }
  return name;
}

// "μ = 0,1 · σ = 0,5"; the Johnson family first.
std::string ParametersLine(const compute::FittedModel& m) {
  std::string out;
  if (m.Kind == compute::Model::Johnson) out = std::string(compute::JohnsonFamilyCode(m.Family));
  for (const auto& [name, value] : compute::ModelParameters(m)) {
    if (!out.empty()) out += " · ";
    out += std::string(ParameterSymbol(name)) + " = " + Significant(value);
  }
  return out;
}

// The model the capability was judged on: name, parameters, method and its fit.
void WriteModel(Sheet& sheet, const Styles& st, const compute::CapabilityModelFit& fit) {
  const compute::CapabilityModel& m = fit.Model;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string line = util::Format(
      text::kModelLine, std::string(compute::ModelTitle(m.Fit.Kind)), ParametersLine(m.Fit),
      m.Method == "percentile" ? text::kMethodPercentile : text::kMethodNormal,
      conclusion::NumRu(m.A2.value_or(nan), 3), conclusion::NumRu(m.PValue.value_or(nan), 3));
  sheet.Text("A47", text::kModel, st.Label);
  sheet.Merge("B47:H47");
  sheet.Text("B47", line, st.Value);
}

void WriteCharts(Sheet& sheet, const Styles& st, const Request& req) {
  if (auto chart = DecodePNG(req.ChartPNG)) {
    const std::string why = PlacePicture(sheet, "A16", *chart, PictureOptions(*chart, kChartWidth));
    if (!why.empty()) sheet.Text("A16", std::string(text::kChartNotPlaced) + why + ")", st.Label);
  } else {
    sheet.Text("A16", text::kChartInPreview, st.Label);
  }
  if (auto hist = DecodePNG(req.HistPNG)) {
    const std::string why = PlacePicture(sheet, "H16", *hist, PictureOptions(*hist, kHistWidth));
    if (!why.empty()) sheet.Text("H16", std::string(text::kHistNotPlaced) + why + ")", st.Label);
  }
}

void WriteEvents(Sheet& sheet, const Styles& st, const std::vector<ReportEvent>& events) {
  if (events.empty()) return;
  sheet.Text("H27", text::kEvents, st.Label);
  for (size_t i = 0; i < events.size() && i < kEventsShown; ++i)
    sheet.Text("H" + std::to_string(28 + i), EventLine(events[i]), st.Label);
  if (events.size() > kEventsShown)
    sheet.Text("H33", util::Format(text::kEventsMore, events.size() - kEventsShown), st.Label);
}

// The number styles of a protocol's figures: the tolerance with the
// characteristic's decimals, levels and limits with one more (at least 3, as
// on screen), the raw values with the data's own; 3 decimals (values:
// general) when none were given.
struct FigureStyles {
  lxw_format* Tolerance;
  lxw_format* Level;
  lxw_format* Value;
};

FigureStyles FigureStylesOf(Workbook& book, const Styles& st, const std::optional<std::int64_t>& decimals) {
  if (!decimals) return {st.Num3, st.Num3, nullptr};
  const std::int64_t d = std::clamp<std::int64_t>(*decimals, 0, 6);
  return {DecimalStyle(book, d, true), DecimalStyle(book, std::clamp<std::int64_t>(d + 1, 3, 6), true),
          DecimalStyle(book, d, false)};
}

void WriteFigures(Sheet& sheet, const Styles& st, lxw_format* level, const compute::Result& r) {
  const std::string upper = r.ChartType == compute::kChartXR ? "X̿" : "X̄";
  const std::string& lower = r.RLabel;
  sheet.Merge("A35:D35", st.ColHead);
  sheet.Text("A35", util::Format(text::kUpperChart, upper), st.ColHead);
  sheet.Merge("E35:H35", st.ColHead);
  sheet.Text("E35", util::Format(text::kLowerChart, lower), st.ColHead);
  sheet.Text("A36", upper + " (CL):", st.Label);
  sheet.Number("B36", r.XBar, level);
  sheet.Text("E36", lower + "\u0304 (CL):", st.Label);
  sheet.Number("F36", r.RBar, level);
  sheet.Text("A37", "UCL(x):", st.Label);
  sheet.Number("B37", r.UCLX, level);
  sheet.Text("E37", "UCL(" + lower + "):", st.Label);
  sheet.Number("F37", r.UCLR, level);
  sheet.Text("A38", "LCL(x):", st.Label);
  sheet.Number("B38", r.LCLX, level);
  sheet.Text("E38", "LCL(" + lower + "):", st.Label);
  if (r.LCLR) {
    sheet.Number("F38", *r.LCLR, level);
  } else {
    sheet.Text("F38", text::kNoLowerLimit, st.Value);
  }
  sheet.Text("A39", "σ̂:", st.Label);
  sheet.Number("B39", r.SigmaHat, level);
  sheet.Text("A40", text::kBeyond, st.Label);
  sheet.Integer("B40", static_cast<std::int64_t>(r.OutOfLimitsX.size()), st.Value);
  sheet.Text("E40", text::kBeyond, st.Label);
  sheet.Integer("F40", static_cast<std::int64_t>(r.OutOfLimitsR.size()), st.Value);
  const SPCRuleHits hits = SpcRuleHits(r);
  const std::string rules = RuleSummary(lower, hits.Upper, hits.Lower);
  if (!rules.empty()) {
    sheet.Text("A41", text::kSpecialCauses, st.Label);
    sheet.Merge("B41:H41");
    sheet.Text("B41", rules, st.Value);
  }
}

void WriteCapability(Workbook& wb, Sheet& sheet, const Styles& st, const compute::Result& r) {
  sheet.Text("A44", "Cp:", st.Label);
  SetIndex(sheet, "B44", r.Cp, st.Num2);
  sheet.Text("C44", "Cpk:", st.Label);
  SetIndex(sheet, "D44", r.Cpk, st.Num2);
  sheet.Text("E44", text::kProcessStatus, st.Label);
  sheet.Merge("F44:H44");
  sheet.Text("F44", StatusRu(r.Status), StatusStyle(wb, r.Status));
  sheet.RowHeight(44, 24);
  sheet.Text("A45", "Pp:", st.Label);
  SetIndex(sheet, "B45", r.Pp, st.Num2);
  sheet.Text("C45", "Ppk:", st.Label);
  SetIndex(sheet, "D45", r.Ppk, st.Num2);
  sheet.Text("E45", text::kPPM, st.Label);
  SetIndex(sheet, "F45", r.PpmExpected, st.Num2);
  sheet.Text("A46", text::kNormality, st.Label);
  sheet.Merge("B46:H46");
  sheet.Text("B46", NormalityLine(r.Normality), st.Value);
}

}  // namespace

void WriteProtocolHead(Workbook& book, Sheet& sheet, const Styles& st, const Request& req, std::string_view title,
                       std::string_view subtitle) {
  sheet.Merge("A1:H1");
  sheet.Text("A1", title, st.Title);
  sheet.RowHeight(1, 26);
  sheet.Merge("A2:H2");
  sheet.Text("A2", subtitle, st.Subtitle);
  WriteVoidBanner(book, sheet, req.Info, kLast);
  SectionHeading(sheet, 4, kLast, text::kPassport, st.BlockH);
  WriteSPCPassport(sheet, st, req);
}

void WriteSPCPassport(Sheet& sheet, const Styles& st, const Request& req) {
  const Meta& m = req.Info;
  auto pair = [&](std::string_view labelCell, std::string_view label, std::string_view valueCell,
                  std::string_view value) {
    sheet.Text(labelCell, label, st.Label);
    sheet.Text(valueCell, value, st.Value);
  };
  pair("A5", text::kProtocolNo, "B5", m.ProtocolNo);
  pair("E5", text::kDate, "F5", m.Date);
  pair("A6", text::kController, "B6", m.Operator);
  pair("E6", text::kWorkshop, "F6", m.Workshop);
  pair("A7", text::kPart, "B7", m.PartName);
  pair("E7", text::kDrawing, "F7", m.DrawingNo);
  pair("A8", text::kBatch, "B8", m.BatchNo);
  if (!req.Instrument.empty()) pair("E8", text::kInstrument, "F8", req.Instrument);
  const std::string warning = SpcVerificationNote(req.InstrumentVerifiedUntil, m.Date);
  if (!warning.empty()) {
    sheet.Merge("A9:H9", st.Warn);
    sheet.Text("A9", warning, st.Warn);
  }
}

SPCRuleHits SpcRuleHits(const compute::Result& analysed) { return {analysed.RuleHitsX, analysed.RuleHitsR}; }

std::string EventLine(const ReportEvent& e) {
  std::string out = e.PointIndex > 0 ? util::Format(text::kEventAfter, e.PointIndex) : std::string(text::kEventBefore);
  out += " · " + e.EventType;
  if (!e.Comment.empty()) out += " — " + e.Comment;
  if (!e.CreatedBy.empty()) out += " (" + e.CreatedBy + ")";
  return out;
}

std::string RuleSummary(std::string_view lowerLabel, const std::vector<compute::RuleHit>& upper,
                        const std::vector<compute::RuleHit>& lower) {
  std::string out;
  auto add = [&](const std::vector<compute::RuleHit>& hits, std::string_view series) {
    for (const compute::RuleHit& h : hits) {
      if (!out.empty()) out += " · ";
      out += util::Format(text::kRuleItem, h.Rule, series, JoinedPoints(h.Indices));
    }
  };
  add(upper, "X");
  add(lower, lowerLabel);
  return out;
}

std::string NormalityLine(const compute::NormalityCheck& n) {
  if (!n.Performed) return n.Note;
  return util::Format(text::kNormalityLine, FixedComma(n.A2Star, 3),
                      n.Normal ? text::kNormalNotRejected : text::kNormalRejected);
}

util::Result<std::string> BuildXLSX(const Request& req, const compute::ChartAnalysis& analysed,
                                    const Signatures& signs) {
  const compute::Result& r = analysed.Chart;

  auto wb = Workbook::Create();
  if (!wb) return wb.error();
  Workbook& book = **wb;
  auto created = book.AddSheet(text::kSheetProtocol);
  if (!created) return created.error();
  Sheet& sheet = *created;
  static constexpr std::pair<std::string_view, double> kWidths[] = {{"A", 22}, {"B", 14}, {"C", 16}, {"D", 14},
                                                                    {"E", 16}, {"F", 16}, {"G", 8},  {"H", 12}};
  for (const auto& [col, width] : kWidths) sheet.ColumnWidth(col, width);
  const Styles st = RegisterStyles(book);
  const FigureStyles figures = FigureStylesOf(book, st, req.Decimals);

  WriteProtocolHead(book, sheet, st, req, text::kSPCTitle, text::kCompany);

  SectionHeading(sheet, 10, kLast, text::kSPCParams, st.BlockH);
  sheet.Text("A11", text::kParameter, st.Label);
  sheet.Text("B11", req.ParamName, st.Value);
  sheet.Text("E11", text::kUnit, st.Label);
  sheet.Text("F11", req.Unit, st.Value);
  sheet.Text("A12", text::kNominal, st.Label);
  WriteLimit(sheet, "B12", req.HasNominal, req.Tolerance.Nominal, figures.Tolerance);
  sheet.Text("C12", text::kLSL, st.Label);
  WriteLimit(sheet, "D12", req.Tolerance.HasLSL, req.Tolerance.LSL, figures.Tolerance);
  sheet.Text("E12", text::kUSL, st.Label);
  WriteLimit(sheet, "F12", req.Tolerance.HasUSL, req.Tolerance.USL, figures.Tolerance);
  sheet.Text("A13", text::kChartType, st.Label);
  sheet.Text("B13", ChartName(r), st.Value);
  sheet.Text("C13", text::kPoints, st.Label);
  sheet.Integer("D13", static_cast<std::int64_t>(r.XValues.size()), st.Value);
  if (!req.LimitsOrigin.empty()) {
    sheet.Text("A14", text::kLimitsOrigin, st.Label);
    sheet.Text("B14", req.LimitsOrigin, st.Value);
  }

  SectionHeading(sheet, 15, kLast, text::kSPCCharts, st.BlockH);
  WriteCharts(sheet, st, req);
  WriteEvents(sheet, st, req.Events);

  SectionHeading(sheet, 34, kLast, text::kFigures, st.BlockH);
  WriteFigures(sheet, st, figures.Level, r);
  SectionHeading(sheet, 43, kLast, text::kSPCCapability, st.BlockH);
  WriteCapability(book, sheet, st, r);
  if (analysed.Model) WriteModel(sheet, st, *analysed.Model);
  SectionHeading(sheet, 48, kLast, text::kConclusion, st.BlockH);
  SpcWrapText(sheet, 49, kLast, analysed.Conclusion, st.Wrap, kConclusionWidth);
  SectionHeading(sheet, 51, kLast, text::kSignatures, st.BlockH);
  const int after = SpcSignRows(sheet, 52, kLast, req.Info.Operator, signs, st.Label, st.Value);
  WriteAnchorLine(sheet, after + 1, kLast, req.Info, st.Subtitle);
  if (auto values = WriteValuesSheet(book, req, r.ChartType != compute::kChartXMR, st.ColHead, figures.Value); !values)
    return values.error();
  worksheet_activate(sheet.Raw());  // the workbook opens on the protocol
  return book.Finish();
}

}  // namespace report
