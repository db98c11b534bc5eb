/*
 * Builds the one-sheet protocol of a measurement system study, either for the RANGE method
 * (readings A and B per part) or for the crossed ARM/ANOVA methods with their collection sheet.
 * Layout holds the sheet, the styles and the width, which grows with the number of parts, and it
 * writes the repeated row shapes. The Write functions run top to bottom. Each takes the row after
 * the previous block, leaves one row free, and returns the next row, so the head, collection
 * sheet, figures or components, verdicts, conclusion and signatures stack without fixed positions.
 * Russian method names and verdict colours come from small lookup tables.
 */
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
  std::string_view Method, Description;
};
// Method codes and their Russian descriptions. A code missing here makes GrrMethodRu return "" and
// GrrMethodKnown return false.
constexpr MethodRow kMethods[] = {
    {"ARM", text::kGRRMethodARM},
    {"ANOVA", text::kGRRMethodANOVA},
    {"RANGE", text::kGRRMethodRange},
};

std::string_view GrrMethodRu(std::string_view method) {
  for (const MethodRow& m : kMethods)
    if (m.Method == method) return m.Description;
  return "";
}

// Only the three known verdicts get colour pairs; any other verdict gets a default-constructed
// Colors.
Colors GrrVerdictColors(std::string_view verdict) {
  if (verdict == msa::VerdictAcceptable) return {0x1F7A45, 0xFFFFFF};
  if (verdict == msa::VerdictConditional) return {0xE0982E, 0x1A1A1A};
  if (verdict == msa::VerdictUnacceptable) return {0xC0392B, 0xFFFFFF};
  return {};
}

struct GRRStyles {
  Styles Base;
  lxw_format *Num4, *TblHead, *TblNum, *OpHead, *CalcLabel, *CalcNum, *Warn, *WrapText;
};

// Every format is registered on the given workbook, so a GRRStyles belongs to that workbook alone.
GRRStyles GrrStyles(Workbook& wb) {
  GRRStyles s{RegisterStyles(wb), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  s.Num4 = MakeStyle(wb, {.Bold = true, .NumFormat = "0.0000"});
  s.TblHead = MakeStyle(wb, {.Bold = true, .Size = 10, .Fill = 0xE8EAED, .Align = LXW_ALIGN_CENTER});
  s.TblNum = MakeStyle(wb, {.Align = LXW_ALIGN_RIGHT, .NumFormat = "0.0000"});
  s.OpHead = MakeStyle(
      wb, {.Bold = true, .Size = 11, .Fill = 0xE8EAED, .Align = LXW_ALIGN_LEFT, .Valign = LXW_ALIGN_VERTICAL_CENTER});
  s.CalcLabel = MakeStyle(wb, {.Bold = true, .Size = 10, .Fill = 0xF2F4F7});
  s.CalcNum = MakeStyle(wb,
                        {.Bold = true, .Size = 10, .Fill = 0xF2F4F7, .Align = LXW_ALIGN_RIGHT, .NumFormat = "0.0000"});
  s.Warn = MakeStyle(wb, {.Bold = true,
                          .Color = 0xC0392B,
                          .Fill = 0xFDECEA,
                          .Align = LXW_ALIGN_LEFT,
                          .Valign = LXW_ALIGN_VERTICAL_CENTER,
                          .Wrap = true});
  s.WrapText = MakeStyle(wb, {.Align = LXW_ALIGN_LEFT, .Valign = LXW_ALIGN_VERTICAL_TOP, .Wrap = true});
  return s;
}

// The running layout of the sheet: its width and the row counter's helpers.
class Layout {
 public:
  // noteWidth_ sums the column widths set in BuildGRRXLSX. A is 34 and the other width − 1 columns
  // are 12 each, so 34 + 12·(width − 1) = 12·width + 22, which is 142 for 10 columns.
  Layout(Workbook& wb, Sheet& sheet, const GRRStyles& st, int width)
      : wb_(wb), sheet_(sheet), st_(st), last_(ColumnName(width)), noteWidth_(12 * width + 22) {}

  const std::string& Last() const { return last_; }
  Sheet& Page() { return sheet_; }
  const GRRStyles& St() const { return st_; }

  void Heading(int row, std::string_view text) { SectionHeading(sheet_, row, last_, text, st_.Base.BlockH); }

  // The note is merged across A…last, and its row height comes from the text and that total width,
  // so a long note gets a taller row.
  void Note(int row, std::string_view text, lxw_format* style) {
    sheet_.Merge("A" + std::to_string(row) + ":" + last_ + std::to_string(row), style);
    sheet_.Text(CellAt(1, row), text, style);
    sheet_.RowHeight(row, GrrWrapHeight(text, noteWidth_));
  }

  // Name, one value per part from column B, the total in column parts + 2.
  void CalcRow(int& row, std::string_view name, const std::vector<double>& values, double total) {
    sheet_.Text(CellAt(1, row), name, st_.CalcLabel);
    for (size_t i = 0; i < values.size(); ++i)
      sheet_.Number(CellAt(2 + static_cast<int>(i), row), values[i], st_.CalcNum);
    // The total lands in the column after the values: with 10 parts the values fill B…K and the
    // total L. It lines up with the header only when values has one entry per part.
    sheet_.Number(CellAt(static_cast<int>(values.size()) + 2, row), total, st_.CalcNum);
    ++row;
  }

  // The optional note goes into column D on the same row; each helper advances the caller's row by
  // one.
  void SummaryLine(int& row, std::string_view name, double value, std::string_view note = "") {
    sheet_.Text(CellAt(1, row), name, st_.Base.Label);
    sheet_.Number(CellAt(2, row), value, st_.Num4);
    if (!note.empty()) sheet_.Text(CellAt(4, row), note, st_.Base.Label);
    ++row;
  }

  // A null pct leaves the percentage cell empty, as for the total variation row.
  void ComponentRow(int& row, std::string_view name, double sigma, const double* pct) {
    sheet_.Text(CellAt(1, row), name, st_.Base.Label);
    sheet_.Number(CellAt(2, row), sigma, st_.Num4);
    if (pct != nullptr) sheet_.Number(CellAt(3, row), *pct, st_.Num4);
    ++row;
  }

  void VerdictRow(int& row, std::string_view base, double pct, std::string_view verdict,
                  const msa::VerdictThresholds& t) {
    sheet_.Text(CellAt(1, row), base, st_.Base.Label);
    sheet_.Number(CellAt(2, row), pct, st_.Num4);
    const Colors c = GrrVerdictColors(verdict);
    // Each verdict row registers a fresh format in its verdict's colours; the Russian verdict text
    // fills the merged D:G.
    lxw_format* style = MakeStyle(wb_, {.Bold = true,
                                        .Color = c.Text,
                                        .Fill = c.Fill,
                                        .Align = LXW_ALIGN_CENTER,
                                        .Valign = LXW_ALIGN_VERTICAL_CENTER});
    const std::string n = std::to_string(row);
    sheet_.Merge("D" + n + ":G" + n, style);
    sheet_.Text("D" + n, GrrVerdictRu(verdict, t), style);
    ++row;
  }

 private:
  Workbook& wb_;
  Sheet& sheet_;
  const GRRStyles& st_;
  std::string last_;
  int noteWidth_;
};

std::string SchemeText(const GRRRequest& req) {
  // For crossed data, the operators and trials are read from the first part and its first
  // operator, and an empty array gives zeros instead of indexing into it. For example, Data of 10
  // × 3 × 2 gives 10 parts, 3 operators and 2 trials.
  if (req.Method == "RANGE") return util::Format(text::kGRRSchemeRange, req.A.size());
  const size_t parts = req.Data.size();
  const size_t ops = parts > 0 ? req.Data[0].size() : 0;
  const size_t trials = ops > 0 ? req.Data[0][0].size() : 0;
  return util::Format(text::kGRRScheme, parts, ops, trials);
}

std::string ToleranceText(const GRRRequest& req, const std::optional<msa::Tolerance>& tol) {
  if (tol) return PctRu(tol->LSL) + " … " + PctRu(tol->USL);
  // Without a tolerance, RANGE studies get their own note, other methods the general one.
  if (req.Method == "RANGE") return std::string(text::kGRRNoToleranceRange);
  return std::string(text::kGRRNoTolerance);
}

// Rows 1–13; returns h (13, or 14 after the warning row).
int WriteHead(Workbook& wb, Layout& l, const GRRRequest& req, const std::optional<msa::Tolerance>& tol) {
  Sheet& s = l.Page();
  const Styles& st = l.St().Base;
  // Rows 1 and 2 are merged across the full width used by every later block.
  s.Merge("A1:" + l.Last() + "1");
  s.Text("A1", text::kGRRTitle, st.Title);
  s.RowHeight(1, 26);
  s.Merge("A2:" + l.Last() + "2");
  s.Text("A2", text::kGRRSubtitle, st.Subtitle);
  WriteVoidBanner(wb, s, req.Info, l.Last());
  l.Heading(4, text::kPassport);
  auto pair = [&](std::string_view lc, std::string_view label, std::string_view vc, std::string_view value) {
    s.Text(lc, label, st.Label);
    s.Text(vc, value, st.Value);
  };
  pair("A5", text::kProtocolNo, "B5", req.Info.ProtocolNo);
  pair("E5", text::kDate, "F5", req.Info.Date);
  pair("A6", text::kSignAuthor, "B6", req.Info.Operator);
  pair("E6", text::kWorkshop, "F6", req.Info.Workshop);
  pair("A7", text::kPart, "B7", req.Info.PartName);
  pair("E7", text::kDrawing, "F7", req.Info.DrawingNo);
  l.Heading(9, text::kGRRObject);
  pair("A10", text::kParameter, "B10", req.Unit.empty() ? req.ParamName : req.ParamName + ", " + req.Unit);
  pair("E10", text::kInstrument, "F10", req.Instrument.empty() ? text::kGRRNoInstrument : req.Instrument);
  pair("A11", text::kGRRMethodLabel, "B11", GrrMethodRu(req.Method));
  pair("A12", text::kGRRSchemeLabel, "B12", SchemeText(req));
  pair("E12", text::kGRRTolerance, "F12", ToleranceText(req, tol));
  // The verification warning takes row 13 only when GrrVerificationWarning returns text; the
  // returned row tells the caller where the next block starts.
  const std::string warning = GrrVerificationWarning(req.InstrumentVerifiedUntil, req.Info.Date);
  if (warning.empty()) return 13;
  l.Note(13, warning, l.St().Warn);
  return 14;
}

// The RANGE collection from row h; returns the first row after it.
int WriteRangeSheet(Layout& l, int h, const GRRRequest& req, const msa::RangeResult& r) {
  Sheet& s = l.Page();
  const GRRStyles& st = l.St();
  const std::string_view heads[] = {text::kGRRPart, text::kGRROperatorA, text::kGRROperatorB, "|A−B|"};
  for (int c = 0; c < 4; ++c) s.Text(CellAt(c + 1, h), heads[c], st.TblHead);
  int row = h + 1;
  // Only indices present in both A and B are listed, numbered from 1, with their absolute
  // difference in D.
  for (size_t i = 0; i < req.A.size() && i < req.B.size(); ++i, ++row) {
    s.Integer(CellAt(1, row), static_cast<int64_t>(i) + 1);
    s.Number(CellAt(2, row), req.A[i], st.TblNum);
    s.Number(CellAt(3, row), req.B[i], st.TblNum);
    s.Number(CellAt(4, row), std::fabs(req.A[i] - req.B[i]), st.CalcNum);
  }
  // R̄ goes under the last pair, label in C and value in D; the returned row is the one after it.
  s.Text(CellAt(3, row), "R̄", st.CalcLabel);
  s.Number(CellAt(4, row), r.RBar, st.CalcNum);
  return row + 1;
}

std::string OutOfControlNote(const msa::CollectionSheet& sh) {
  std::string cells;
  for (const msa::CellPos& c : sh.OutOfCtl) {
    if (!cells.empty()) cells += "; ";
    // Each listed cell shows c[0] + 1 and the operator letter of c[1]; cells are joined with "; "
    // between the lead and tail texts.
    cells += util::Format(text::kGRROutOfControlCell, c[0] + 1, GrrOperatorLetter(c[1]));
  }
  return std::string(text::kGRROutOfControl) + cells + std::string(text::kGRROutOfControlTail);
}

// The ARM/ANOVA collection from row h; returns the first row after it.
int WriteCrossedSheet(Layout& l, int h, const GRRRequest& req, const msa::CollectionSheet& sh) {
  Sheet& s = l.Page();
  const GRRStyles& st = l.St();
  // Parts take columns B…P+1 and the mean column is P + 2; each operator title is merged across
  // all of them.
  const int P = sh.Parts;
  s.Text(CellAt(1, h), text::kGRRSheetHead, st.TblHead);
  for (int p = 0; p < P; ++p) s.Text(CellAt(p + 2, h), util::Format(text::kGRRPartN, p + 1), st.TblHead);
  s.Text(CellAt(P + 2, h), text::kGRRMean, st.TblHead);
  int row = h + 1;
  for (const msa::OperatorBlock& op : sh.Ops) {
    s.Merge(CellAt(1, row) + ":" + CellAt(P + 2, row), st.OpHead);
    s.Text(CellAt(1, row), GrrOperatorTitle(req.OperatorNames, op.Index), st.OpHead);
    ++row;
    // One row per trial, with one value per part from column B.
    for (size_t k = 0; k < op.Trials.size(); ++k, ++row) {
      s.Text(CellAt(1, row), util::Format(text::kGRRTrialN, k + 1), st.Base.Label);
      for (size_t p = 0; p < op.Trials[k].size(); ++p)
        s.Number(CellAt(static_cast<int>(p) + 2, row), op.Trials[k][p], st.TblNum);
    }
    // Each operator block closes with its per-part means and ranges, their totals in column P + 2.
    l.CalcRow(row, text::kGRROpMean, op.Means, op.Mean);
    l.CalcRow(row, text::kGRROpRange, op.Ranges, op.RangeAvg);
  }
  l.CalcRow(row, text::kGRRPartMeans, sh.PartMeans, sh.XBarBar);
  l.CalcRow(row, text::kGRRPartRanges, sh.PartRanges, sh.RBarBar);
  // The legend row appears only when GrrOperatorLegend returns text.
  if (const std::string legend = GrrOperatorLegend(req.OperatorNames, sh.Operators); !legend.empty())
    l.Note(row++, std::string(text::kGRRLegend) + legend, st.Base.Label);
  ++row;  // one empty row
  s.Text(CellAt(1, row++), text::kGRRSheetSummary, st.Base.Label);
  l.SummaryLine(row, text::kGRRXBarBar, sh.XBarBar);
  l.SummaryLine(row, text::kGRRRBarBar, sh.RBarBar);
  l.SummaryLine(row, text::kGRRXDiff, sh.XDiff);
  l.SummaryLine(row, text::kGRRRp, sh.Rp);
  l.SummaryLine(row, text::kGRRUCLR, sh.UCLR, util::Format(text::kGRRD4Note, PctRu(sh.D4), sh.Trials));
  // The out-of-control note sits right after the UCL_R line, and only when OutOfCtl lists cells.
  if (!sh.OutOfCtl.empty()) l.Note(row++, OutOfControlNote(sh), st.Warn);
  l.SummaryLine(row, text::kGRRUCLX, sh.UCLX, util::Format(text::kGRRA2Note, PctRu(sh.A2), sh.Trials));
  l.SummaryLine(row, text::kGRRLCLX, sh.LCLX);
  std::string limits = util::Format(text::kGRRLimitsNote, sh.PartsOutsideX, sh.Parts);
  // The halving is integer division. With 10 parts, fewer than 5 parts outside the X̄ limits turn
  // the note into a warning; with 5 parts the threshold is 2.
  const bool tooFew = sh.PartsOutsideX < sh.Parts / 2;
  if (tooFew) limits += text::kGRRLimitsTooFew;
  l.Note(row++, limits, tooFew ? st.Warn : st.Base.Label);
  // The last note lists the constants with the trial, operator and part counts they were chosen
  // for.
  l.Note(row++,
         util::Format(text::kGRRConstants, PctRu(sh.K1), sh.Trials, PctRu(sh.K2), sh.Operators, PctRu(sh.K3), sh.Parts,
                      PctRu(sh.D4), PctRu(sh.A2)),
         st.Base.Label);
  return row;
}

// Components from h + 1; returns the first row after them.
int WriteComponents(Layout& l, int h, const msa::GRRResult& r) {
  Sheet& s = l.Page();
  const GRRStyles& st = l.St();
  // The heading at h + 1 leaves row h empty; the column header is at h + 2 and the components
  // start at h + 3.
  l.Heading(h + 1, text::kGRRComponents);
  s.Text(CellAt(1, h + 2), text::kGRRComponent, st.TblHead);
  s.Text(CellAt(2, h + 2), "σ", st.TblHead);
  s.Text(CellAt(3, h + 2), text::kGRRPctTV, st.TblHead);
  int row = h + 3;
  l.ComponentRow(row, text::kGRREV, r.EV, &r.PctEV);
  l.ComponentRow(row, text::kGRRAV, r.AV, &r.PctAV);
  // A zero interaction leaves out the interaction row entirely.
  if (r.INT > 0) l.ComponentRow(row, text::kGRRINT, r.INT, &r.PctINT);
  l.ComponentRow(row, text::kGRRGRR, r.GRR, &r.PctGRR);
  l.ComponentRow(row, text::kGRRPV, r.PV, &r.PctPV);
  l.ComponentRow(row, text::kGRRTV, r.TV, nullptr);
  // ANOVA adds a label row (pooled or not) and one row with four mean squares in the label/value
  // pairs A/B, C/D, E/F and G/H.
  if (r.Method == "ANOVA") {
    s.Text(CellAt(1, row++), r.Pooled ? text::kGRRMeanSquaresPooled : text::kGRRMeanSquares, st.Base.Label);
    const std::pair<std::string_view, double> ms[] = {{text::kGRRMSParts, r.MSParts},
                                                      {text::kGRRMSOperators, r.MSOperators},
                                                      {text::kGRRMSInteraction, r.MSInteraction},
                                                      {text::kGRRMSError, r.MSError}};
    int col = 1;
    for (const auto& [label, value] : ms) {
      s.Text(CellAt(col, row), label, st.Base.Label);
      s.Number(CellAt(col + 1, row), value, st.Num4);
      col += 2;
    }
    ++row;
  }
  return row;
}

int WriteRangeFigures(Layout& l, int h, const msa::RangeResult& r) {
  Sheet& s = l.Page();
  const GRRStyles& st = l.St();
  l.Heading(h + 1, text::kGRRRangeFigures);
  // The RANGE figures fill one row: R̄, d2* and GRR in label/value pairs from column A.
  const int row = h + 2;
  const std::pair<std::string_view, double> cells[] = {
      {text::kGRRRBar, r.RBar}, {text::kGRRD2Star, r.D2Star}, {text::kGRRRangeGRR, r.GRR}};
  int col = 1;
  for (const auto& [label, value] : cells) {
    s.Text(CellAt(col, row), label, st.Base.Label);
    s.Number(CellAt(col + 1, row), value, st.Num4);
    col += 2;
  }
  return row + 1;
}

// Verdicts from h + 1; returns the criteria row c.
int WriteVerdicts(Layout& l, int h, const GRRStudy& study, const msa::VerdictThresholds& t) {
  Sheet& s = l.Page();
  const GRRStyles& st = l.St();
  l.Heading(h + 1, text::kGRRVerdicts);
  int row = h + 2;
  // A crossed result takes precedence; otherwise study.Range has to be set, since it is
  // dereferenced without a check.
  if (study.Crossed) {
    const msa::GRRResult& r = *study.Crossed;
    l.VerdictRow(row, text::kGRRByTV, r.PctGRR, r.VerdictTV, t);
    if (r.PctGRRTol) l.VerdictRow(row, text::kGRRByTolerance, *r.PctGRRTol, r.VerdictTol, t);
    s.Text(CellAt(1, row), text::kGRRNDC, st.Base.Label);
    // A zero GRR shows the ndc as "∞" instead of NDCFloor; whether the ndc criterion is met goes
    // in D.
    if (r.GRR == 0) {
      s.Text(CellAt(2, row), "∞", st.Base.Value);
    } else {
      s.Integer(CellAt(2, row), r.NDCFloor, st.Base.Value);
    }
    s.Text(CellAt(4, row), r.NDCOk ? text::kGRRNDCMet : text::kGRRNDCNotMet, st.Base.Label);
    ++row;
  } else {
    const msa::RangeResult& r = *study.Range;
    // Without a tolerance a RANGE study has no verdict, only a note line.
    if (r.PctGRRTol) {
      l.VerdictRow(row, text::kGRRByTolerance, *r.PctGRRTol, r.VerdictTol, t);
    } else {
      s.Text(CellAt(1, row++), text::kGRRRangeNoTolerance, st.Base.Label);
    }
  }
  // The criteria stay on the returned row c, which BuildGRRXLSX uses to place the conclusion and
  // the signatures.
  s.Text(CellAt(1, row), text::kGRRCriteriaLabel, st.Base.Label);
  // The format takes each percentage threshold twice, then the minimum ndc.
  s.Text(CellAt(2, row),
         util::Format(text::kGRRCriteria, PctRu(t.AcceptPct), PctRu(t.AcceptPct), PctRu(t.ConditionalPct),
                      PctRu(t.ConditionalPct), t.MinNDC),
         st.Base.Value);
  return row;
}

// The author is on the given row and the checker on the next. D holds the blank for the signature,
// then " / " and the name; a checker name that is empty after trimming leaves only the blank.
void WriteSignatures(Layout& l, int row, const GRRRequest& req, const Signatures& signs) {
  Sheet& s = l.Page();
  const Styles& st = l.St().Base;
  const std::string blank(text::kSignBlank);
  const std::string checker = util::TrimSpace(signs.CheckerName);
  s.Text(CellAt(1, row), text::kSignAuthor, st.Label);
  s.Text(CellAt(2, row), signs.AuthorRole, st.Value);
  s.Text(CellAt(4, row), blank + " / " + req.Info.Operator, st.Value);
  s.Text(CellAt(1, row + 1), text::kSignChecker, st.Label);
  s.Text(CellAt(2, row + 1), signs.CheckerRole, st.Value);
  s.Text(CellAt(4, row + 1), checker.empty() ? blank : blank + " / " + checker, st.Value);
}

}  // namespace

// A method is known exactly when it has a non-empty description in kMethods.
bool GrrMethodKnown(std::string_view method) { return !GrrMethodRu(method).empty(); }

util::Result<std::string> BuildGRRXLSX(const GRRRequest& req, const std::optional<msa::Tolerance>& tol,
                                       const GRRStudy& study, const msa::VerdictThresholds& t,
                                       const Signatures& signs) {
  // sh is null when there is no crossed result or it has no collection sheet; the components are
  // still written from *study.Crossed.
  const msa::CollectionSheet* sh = study.Crossed && study.Crossed->Sheet ? &*study.Crossed->Sheet : nullptr;

  auto wb = Workbook::Create();
  if (!wb) return wb.error();
  Workbook& book = **wb;
  auto created = book.AddSheet(kSheet);
  if (!created) return created.error();
  Sheet& sheet = *created;
  // The sheet has at least 10 columns, and more when the collection sheet needs Parts + 2 (label,
  // parts, mean). For example, 12 parts give 14 columns, ending at N.
  const int width = sh != nullptr && sh->Parts + 2 > 10 ? sh->Parts + 2 : 10;
  const GRRStyles st = GrrStyles(book);
  Layout l(book, sheet, st, width);
  sheet.ColumnWidth("A", 34);
  sheet.ColumnWidths("B:" + l.Last(), 12);

  // WriteHead returns 13 or 14; the section heading goes below that row and the table starts at h
  // + 2, which is row 15 without a warning.
  int h = WriteHead(book, l, req, tol);
  l.Heading(h + 1, text::kGRRSheetSection);
  h += 2;
  // A RANGE result takes precedence when set; otherwise study.Crossed has to be set.
  if (study.Range) {
    h = WriteRangeSheet(l, h, req, *study.Range);
    h = WriteRangeFigures(l, h, *study.Range);
  } else {
    if (sh != nullptr) h = WriteCrossedSheet(l, h, req, *sh);
    h = WriteComponents(l, h, *study.Crossed);
  }
  const int c = WriteVerdicts(l, h, study, t);
  // From the criteria row c: the conclusion heading is at c + 2 and its text at c + 3, the
  // signature heading at c + 5, the signatures at c + 6 and c + 7, and the anchor line at c + 9.
  l.Heading(c + 2, text::kConclusion);
  l.Note(c + 3, study.Range ? GrrConclusionText(*study.Range) : GrrConclusionText(*study.Crossed), st.WrapText);
  l.Heading(c + 5, text::kSignatures);
  WriteSignatures(l, c + 6, req, signs);
  WriteAnchorLine(sheet, c + 9, l.Last(), req.Info, st.Base.Subtitle);
  return book.Finish();
}

}  // namespace report
