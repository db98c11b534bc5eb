#include "report/xlsx_grr.h"

#include <cmath>

#include "report/dates.h"
#include "report/pieces.h"
#include "report/styles.h"
#include "report/texts.h"
#include "report/workbook.h"
#include "report/xlsx_grr_texts.h"
#include "util/format.h"
#include "util/utf8.h"

namespace report {

namespace {

constexpr std::string_view kSheet = text::kGRRSheet;

struct MethodRow {
  std::string_view method, description;
};
constexpr MethodRow kMethods[] = {
    {"ARM", text::kGRRMethodARM},
    {"ANOVA", text::kGRRMethodANOVA},
    {"RANGE", text::kGRRMethodRange},
};

std::string_view grrMethodRu(std::string_view method) {
  for (const MethodRow& m : kMethods)
    if (m.method == method) return m.description;
  return "";
}

Colors grrVerdictColors(std::string_view verdict) {
  if (verdict == msa::VerdictAcceptable) return {0x1F7A45, 0xFFFFFF};
  if (verdict == msa::VerdictConditional) return {0xE0982E, 0x1A1A1A};
  if (verdict == msa::VerdictUnacceptable) return {0xC0392B, 0xFFFFFF};
  return {};
}

struct GRRStyles {
  Styles base;
  lxw_format *num4, *tblHead, *tblNum, *opHead, *calcLabel, *calcNum, *warn, *wrapText;
};

GRRStyles grrStyles(Workbook& wb) {
  GRRStyles s{registerStyles(wb), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  s.num4 = makeStyle(wb, {.bold = true, .numFormat = "0.0000"});
  s.tblHead = makeStyle(wb, {.bold = true, .size = 10, .fill = 0xE8EAED, .align = LXW_ALIGN_CENTER});
  s.tblNum = makeStyle(wb, {.align = LXW_ALIGN_RIGHT, .numFormat = "0.0000"});
  s.opHead = makeStyle(
      wb, {.bold = true, .size = 11, .fill = 0xE8EAED, .align = LXW_ALIGN_LEFT, .valign = LXW_ALIGN_VERTICAL_CENTER});
  s.calcLabel = makeStyle(wb, {.bold = true, .size = 10, .fill = 0xF2F4F7});
  s.calcNum = makeStyle(wb,
                        {.bold = true, .size = 10, .fill = 0xF2F4F7, .align = LXW_ALIGN_RIGHT, .numFormat = "0.0000"});
  s.warn = makeStyle(wb, {.bold = true,
                          .color = 0xC0392B,
                          .fill = 0xFDECEA,
                          .align = LXW_ALIGN_LEFT,
                          .valign = LXW_ALIGN_VERTICAL_CENTER,
                          .wrap = true});
  s.wrapText = makeStyle(wb, {.align = LXW_ALIGN_LEFT, .valign = LXW_ALIGN_VERTICAL_TOP, .wrap = true});
  return s;
}

// The running layout of the sheet: its width and the row counter's helpers.
class Layout {
 public:
  Layout(Workbook& wb, Sheet& sheet, const GRRStyles& st, int width)
      : wb_(wb), sheet_(sheet), st_(st), last_(columnName(width)), noteWidth_(12 * width + 22) {}

  const std::string& last() const { return last_; }
  Sheet& sheet() { return sheet_; }
  const GRRStyles& st() const { return st_; }

  void heading(int row, std::string_view text) { sectionHeading(sheet_, row, last_, text, st_.base.blockH); }

  void note(int row, std::string_view text, lxw_format* style) {
    sheet_.merge("A" + std::to_string(row) + ":" + last_ + std::to_string(row), style);
    sheet_.text(cellAt(1, row), text, style);
    sheet_.rowHeight(row, grrWrapHeight(text, noteWidth_));
  }

  // Name, one value per part from column B, the total in column parts + 2.
  void calcRow(int& row, std::string_view name, const std::vector<double>& values, double total) {
    sheet_.text(cellAt(1, row), name, st_.calcLabel);
    for (size_t i = 0; i < values.size(); ++i)
      sheet_.number(cellAt(2 + static_cast<int>(i), row), values[i], st_.calcNum);
    sheet_.number(cellAt(static_cast<int>(values.size()) + 2, row), total, st_.calcNum);
    ++row;
  }

  void summaryLine(int& row, std::string_view name, double value, std::string_view note = "") {
    sheet_.text(cellAt(1, row), name, st_.base.label);
    sheet_.number(cellAt(2, row), value, st_.num4);
    if (!note.empty()) sheet_.text(cellAt(4, row), note, st_.base.label);
    ++row;
  }

  void componentRow(int& row, std::string_view name, double sigma, const double* pct) {
    sheet_.text(cellAt(1, row), name, st_.base.label);
    sheet_.number(cellAt(2, row), sigma, st_.num4);
    if (pct != nullptr) sheet_.number(cellAt(3, row), *pct, st_.num4);
    ++row;
  }

  void verdictRow(int& row, std::string_view base, double pct, std::string_view verdict,
                  const msa::VerdictThresholds& t) {
    sheet_.text(cellAt(1, row), base, st_.base.label);
    sheet_.number(cellAt(2, row), pct, st_.num4);
    const Colors c = grrVerdictColors(verdict);
    lxw_format* style = makeStyle(wb_, {.bold = true,
                                        .color = c.text,
                                        .fill = c.fill,
                                        .align = LXW_ALIGN_CENTER,
                                        .valign = LXW_ALIGN_VERTICAL_CENTER});
    const std::string n = std::to_string(row);
    sheet_.merge("D" + n + ":G" + n, style);
    sheet_.text("D" + n, grrVerdictRu(verdict, t), style);
    ++row;
  }

 private:
  Workbook& wb_;
  Sheet& sheet_;
  const GRRStyles& st_;
  std::string last_;
  int noteWidth_;
};

std::string schemeText(const GRRRequest& req) {
  if (req.Method == "RANGE") return util::format(text::kGRRSchemeRange, req.A.size());
  const size_t parts = req.Data.size();
  const size_t ops = parts > 0 ? req.Data[0].size() : 0;
  const size_t trials = ops > 0 ? req.Data[0][0].size() : 0;
  return util::format(text::kGRRScheme, parts, ops, trials);
}

std::string toleranceText(const GRRRequest& req, const std::optional<msa::Tolerance>& tol) {
  if (tol) return pctRu(tol->LSL) + " … " + pctRu(tol->USL);
  if (req.Method == "RANGE") return std::string(text::kGRRNoToleranceRange);
  return std::string(text::kGRRNoTolerance);
}

// Rows 1–13; returns h (13, or 14 after the warning row).
int writeHead(Workbook& wb, Layout& l, const GRRRequest& req, const std::optional<msa::Tolerance>& tol) {
  Sheet& s = l.sheet();
  const Styles& st = l.st().base;
  s.merge("A1:" + l.last() + "1");
  s.text("A1", text::kGRRTitle, st.title);
  s.rowHeight(1, 26);
  s.merge("A2:" + l.last() + "2");
  s.text("A2", text::kGRRSubtitle, st.subtitle);
  writeVoidBanner(wb, s, req.meta, l.last());
  l.heading(4, text::kPassport);
  auto pair = [&](std::string_view lc, std::string_view label, std::string_view vc, std::string_view value) {
    s.text(lc, label, st.label);
    s.text(vc, value, st.value);
  };
  pair("A5", text::kProtocolNo, "B5", req.meta.ProtocolNo);
  pair("E5", text::kDate, "F5", req.meta.Date);
  pair("A6", text::kSignAuthor, "B6", req.meta.Operator);
  pair("E6", text::kWorkshop, "F6", req.meta.Workshop);
  pair("A7", text::kPart, "B7", req.meta.PartName);
  pair("E7", text::kDrawing, "F7", req.meta.DrawingNo);
  l.heading(9, text::kGRRObject);
  pair("A10", text::kParameter, "B10", req.Unit.empty() ? req.ParamName : req.ParamName + ", " + req.Unit);
  pair("E10", text::kInstrument, "F10", req.Instrument.empty() ? text::kGRRNoInstrument : req.Instrument);
  pair("A11", text::kGRRMethodLabel, "B11", grrMethodRu(req.Method));
  pair("A12", text::kGRRSchemeLabel, "B12", schemeText(req));
  pair("E12", text::kGRRTolerance, "F12", toleranceText(req, tol));
  const std::string warning = grrVerificationWarning(req.InstrumentVerifiedUntil, req.meta.Date);
  if (warning.empty()) return 13;
  l.note(13, warning, l.st().warn);
  return 14;
}

// The RANGE collection from row h; returns the first row after it.
int writeRangeSheet(Layout& l, int h, const GRRRequest& req, const msa::RangeResult& r) {
  Sheet& s = l.sheet();
  const GRRStyles& st = l.st();
  const std::string_view heads[] = {text::kGRRPart, text::kGRROperatorA, text::kGRROperatorB, "|A−B|"};
  for (int c = 0; c < 4; ++c) s.text(cellAt(c + 1, h), heads[c], st.tblHead);
  int row = h + 1;
  for (size_t i = 0; i < req.A.size() && i < req.B.size(); ++i, ++row) {
    s.integer(cellAt(1, row), static_cast<int64_t>(i) + 1);
    s.number(cellAt(2, row), req.A[i], st.tblNum);
    s.number(cellAt(3, row), req.B[i], st.tblNum);
    s.number(cellAt(4, row), std::fabs(req.A[i] - req.B[i]), st.calcNum);
  }
  s.text(cellAt(3, row), "R̄", st.calcLabel);
  s.number(cellAt(4, row), r.RBar, st.calcNum);
  return row + 1;
}

std::string outOfControlNote(const msa::CollectionSheet& sh) {
  std::string cells;
  for (const msa::CellPos& c : sh.OutOfCtl) {
    if (!cells.empty()) cells += "; ";
    cells += util::format(text::kGRROutOfControlCell, c[0] + 1, grrOperatorLetter(c[1]));
  }
  return std::string(text::kGRROutOfControl) + cells + std::string(text::kGRROutOfControlTail);
}

// The ARM/ANOVA collection from row h; returns the first row after it.
int writeCrossedSheet(Layout& l, int h, const GRRRequest& req, const msa::CollectionSheet& sh) {
  Sheet& s = l.sheet();
  const GRRStyles& st = l.st();
  const int P = sh.Parts;
  s.text(cellAt(1, h), text::kGRRSheetHead, st.tblHead);
  for (int p = 0; p < P; ++p) s.text(cellAt(p + 2, h), util::format(text::kGRRPartN, p + 1), st.tblHead);
  s.text(cellAt(P + 2, h), text::kGRRMean, st.tblHead);
  int row = h + 1;
  for (const msa::OperatorBlock& op : sh.Ops) {
    s.merge(cellAt(1, row) + ":" + cellAt(P + 2, row), st.opHead);
    s.text(cellAt(1, row), grrOperatorTitle(req.OperatorNames, op.Index), st.opHead);
    ++row;
    for (size_t k = 0; k < op.Trials.size(); ++k, ++row) {
      s.text(cellAt(1, row), util::format(text::kGRRTrialN, k + 1), st.base.label);
      for (size_t p = 0; p < op.Trials[k].size(); ++p)
        s.number(cellAt(static_cast<int>(p) + 2, row), op.Trials[k][p], st.tblNum);
    }
    l.calcRow(row, text::kGRROpMean, op.Means, op.Mean);
    l.calcRow(row, text::kGRROpRange, op.Ranges, op.RangeAvg);
  }
  l.calcRow(row, text::kGRRPartMeans, sh.PartMeans, sh.XBarBar);
  l.calcRow(row, text::kGRRPartRanges, sh.PartRanges, sh.RBarBar);
  if (const std::string legend = grrOperatorLegend(req.OperatorNames, sh.Operators); !legend.empty())
    l.note(row++, std::string(text::kGRRLegend) + legend, st.base.label);
  ++row;  // one empty row
  s.text(cellAt(1, row++), text::kGRRSheetSummary, st.base.label);
  l.summaryLine(row, text::kGRRXBarBar, sh.XBarBar);
  l.summaryLine(row, text::kGRRRBarBar, sh.RBarBar);
  l.summaryLine(row, text::kGRRXDiff, sh.XDiff);
  l.summaryLine(row, text::kGRRRp, sh.Rp);
  l.summaryLine(row, text::kGRRUCLR, sh.UCLR, util::format(text::kGRRD4Note, pctRu(sh.D4), sh.Trials));
  if (!sh.OutOfCtl.empty()) l.note(row++, outOfControlNote(sh), st.warn);
  l.summaryLine(row, text::kGRRUCLX, sh.UCLX, util::format(text::kGRRA2Note, pctRu(sh.A2), sh.Trials));
  l.summaryLine(row, text::kGRRLCLX, sh.LCLX);
  std::string limits = util::format(text::kGRRLimitsNote, sh.PartsOutsideX, sh.Parts);
  const bool tooFew = sh.PartsOutsideX < sh.Parts / 2;
  if (tooFew) limits += text::kGRRLimitsTooFew;
  l.note(row++, limits, tooFew ? st.warn : st.base.label);
  l.note(row++,
         util::format(text::kGRRConstants, pctRu(sh.K1), sh.Trials, pctRu(sh.K2), sh.Operators, pctRu(sh.K3), sh.Parts,
                      pctRu(sh.D4), pctRu(sh.A2)),
         st.base.label);
  return row;
}

// Components from h + 1; returns the first row after them.
int writeComponents(Layout& l, int h, const msa::GRRResult& r) {
  Sheet& s = l.sheet();
  const GRRStyles& st = l.st();
  l.heading(h + 1, text::kGRRComponents);
  s.text(cellAt(1, h + 2), text::kGRRComponent, st.tblHead);
  s.text(cellAt(2, h + 2), "σ", st.tblHead);
  s.text(cellAt(3, h + 2), text::kGRRPctTV, st.tblHead);
  int row = h + 3;
  l.componentRow(row, text::kGRREV, r.EV, &r.PctEV);
  l.componentRow(row, text::kGRRAV, r.AV, &r.PctAV);
  if (r.INT > 0) l.componentRow(row, text::kGRRINT, r.INT, &r.PctINT);
  l.componentRow(row, text::kGRRGRR, r.GRR, &r.PctGRR);
  l.componentRow(row, text::kGRRPV, r.PV, &r.PctPV);
  l.componentRow(row, text::kGRRTV, r.TV, nullptr);
  if (r.Method == "ANOVA") {
    s.text(cellAt(1, row++), r.Pooled ? text::kGRRMeanSquaresPooled : text::kGRRMeanSquares, st.base.label);
    const std::pair<std::string_view, double> ms[] = {{text::kGRRMSParts, r.MSParts},
                                                      {text::kGRRMSOperators, r.MSOperators},
                                                      {text::kGRRMSInteraction, r.MSInteraction},
                                                      {text::kGRRMSError, r.MSError}};
    int col = 1;
    for (const auto& [label, value] : ms) {
      s.text(cellAt(col, row), label, st.base.label);
      s.number(cellAt(col + 1, row), value, st.num4);
      col += 2;
    }
    ++row;
  }
  return row;
}

int writeRangeFigures(Layout& l, int h, const msa::RangeResult& r) {
  Sheet& s = l.sheet();
  const GRRStyles& st = l.st();
  l.heading(h + 1, text::kGRRRangeFigures);
  const int row = h + 2;
  const std::pair<std::string_view, double> cells[] = {
      {text::kGRRRBar, r.RBar}, {text::kGRRD2Star, r.D2Star}, {text::kGRRRangeGRR, r.GRR}};
  int col = 1;
  for (const auto& [label, value] : cells) {
    s.text(cellAt(col, row), label, st.base.label);
    s.number(cellAt(col + 1, row), value, st.num4);
    col += 2;
  }
  return row + 1;
}

// Verdicts from h + 1; returns the criteria row c.
int writeVerdicts(Layout& l, int h, const GRRStudy& study, const msa::VerdictThresholds& t) {
  Sheet& s = l.sheet();
  const GRRStyles& st = l.st();
  l.heading(h + 1, text::kGRRVerdicts);
  int row = h + 2;
  if (study.crossed) {
    const msa::GRRResult& r = *study.crossed;
    l.verdictRow(row, text::kGRRByTV, r.PctGRR, r.VerdictTV, t);
    if (r.PctGRRTol) l.verdictRow(row, text::kGRRByTolerance, *r.PctGRRTol, r.VerdictTol, t);
    s.text(cellAt(1, row), text::kGRRNDC, st.base.label);
    if (r.GRR == 0) {
      s.text(cellAt(2, row), "∞", st.base.value);
    } else {
      s.integer(cellAt(2, row), r.NDCFloor, st.base.value);
    }
    s.text(cellAt(4, row), r.NDCOk ? text::kGRRNDCMet : text::kGRRNDCNotMet, st.base.label);
    ++row;
  } else {
    const msa::RangeResult& r = *study.range;
    if (r.PctGRRTol) {
      l.verdictRow(row, text::kGRRByTolerance, *r.PctGRRTol, r.VerdictTol, t);
    } else {
      s.text(cellAt(1, row++), text::kGRRRangeNoTolerance, st.base.label);
    }
  }
  s.text(cellAt(1, row), text::kGRRCriteriaLabel, st.base.label);
  s.text(cellAt(2, row),
         util::format(text::kGRRCriteria, pctRu(t.AcceptPct), pctRu(t.AcceptPct), pctRu(t.ConditionalPct),
                      pctRu(t.ConditionalPct), t.MinNDC),
         st.base.value);
  return row;
}

void writeSignatures(Layout& l, int row, const GRRRequest& req, const Signatures& signs) {
  Sheet& s = l.sheet();
  const Styles& st = l.st().base;
  const std::string blank(text::kSignBlank);
  const std::string checker = util::trimSpace(signs.checkerName);
  s.text(cellAt(1, row), text::kSignAuthor, st.label);
  s.text(cellAt(2, row), signs.authorRole, st.value);
  s.text(cellAt(4, row), blank + " / " + req.meta.Operator, st.value);
  s.text(cellAt(1, row + 1), text::kSignChecker, st.label);
  s.text(cellAt(2, row + 1), signs.checkerRole, st.value);
  s.text(cellAt(4, row + 1), checker.empty() ? blank : blank + " / " + checker, st.value);
}

}  // namespace

bool grrMethodKnown(std::string_view method) { return !grrMethodRu(method).empty(); }

util::Result<std::string> BuildGRRXLSX(const GRRRequest& req, const std::optional<msa::Tolerance>& tol,
                                       const GRRStudy& study, const msa::VerdictThresholds& t,
                                       const Signatures& signs) {
  const msa::CollectionSheet* sh = study.crossed && study.crossed->Sheet ? &*study.crossed->Sheet : nullptr;

  auto wb = Workbook::Create();
  if (!wb) return wb.error();
  Workbook& book = **wb;
  auto created = book.addSheet(kSheet);
  if (!created) return created.error();
  Sheet& sheet = *created;
  const int width = sh != nullptr && sh->Parts + 2 > 10 ? sh->Parts + 2 : 10;
  const GRRStyles st = grrStyles(book);
  Layout l(book, sheet, st, width);
  sheet.columnWidth("A", 34);
  sheet.columnWidths("B:" + l.last(), 12);

  int h = writeHead(book, l, req, tol);
  l.heading(h + 1, text::kGRRSheetSection);
  h += 2;
  if (study.range) {
    h = writeRangeSheet(l, h, req, *study.range);
    h = writeRangeFigures(l, h, *study.range);
  } else {
    if (sh != nullptr) h = writeCrossedSheet(l, h, req, *sh);
    h = writeComponents(l, h, *study.crossed);
  }
  const int c = writeVerdicts(l, h, study, t);
  l.heading(c + 2, text::kConclusion);
  l.note(c + 3, study.range ? grrConclusionText(*study.range) : grrConclusionText(*study.crossed), st.wrapText);
  l.heading(c + 5, text::kSignatures);
  writeSignatures(l, c + 6, req, signs);
  return book.finish();
}

}  // namespace report
