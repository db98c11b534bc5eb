#include "report/xlsx_grr.h"

#include <cmath>

#include "refdata/cache.h"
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

constexpr std::string_view kSheet = "Протокол GRR";

struct MethodRow {
  std::string_view method, description;
};
constexpr MethodRow kMethods[] = {
    {"ARM", "Метод средних и размахов (ГОСТ Р 51814.5, п. 6.2)"},
    {"ANOVA", "Дисперсионный анализ ANOVA (MSA-4)"},
    {"RANGE", "Метод размахов — быстрая приёмка (MSA-4)"},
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

// The computed study: one of the two results.
struct Study {
  std::optional<msa::GRRResult> crossed;  // ARM, ANOVA
  std::optional<msa::RangeResult> range;  // RANGE
};

util::Result<Study> computeStudy(const GRRRequest& req, const std::optional<msa::Tolerance>& tol,
                                 const msa::VerdictThresholds& t) {
  Study s;
  if (req.Method == "ARM" || req.Method == "ANOVA") {
    auto r = req.Method == "ARM" ? msa::ComputeARM(req.Data, tol) : msa::ComputeANOVA(req.Data, tol);
    if (!r) return r.error();
    r->ApplyThresholds(t);
    s.crossed = std::move(*r);
    return s;
  }
  if (req.Method == "RANGE") {
    auto r = msa::ComputeRange(req.A, req.B, tol);
    if (!r) return r.error();
    r->ApplyThresholds(t);
    s.range = std::move(*r);
    return s;
  }
  return util::Error(std::string(text::kGRRMethod));
}

std::string schemeText(const GRRRequest& req) {
  if (req.Method == "RANGE") return util::format("%d деталей × 2 оператора × 1 замер", req.A.size());
  const size_t parts = req.Data.size();
  const size_t ops = parts > 0 ? req.Data[0].size() : 0;
  const size_t trials = ops > 0 ? req.Data[0][0].size() : 0;
  return util::format("%d деталей × %d оператора × %d повтора", parts, ops, trials);
}

std::string toleranceText(const GRRRequest& req, const std::optional<msa::Tolerance>& tol) {
  if (tol) return util::formatG(tol->LSL) + " … " + util::formatG(tol->USL);
  if (req.Method == "RANGE") return "не задан — заключение о пригодности невозможно";
  return "не задан — оценка только по TV";
}

// Rows 1–13; returns h (13, or 14 after the warning row).
int writeHead(Workbook& wb, Layout& l, const GRRRequest& req, const std::optional<msa::Tolerance>& tol) {
  Sheet& s = l.sheet();
  const Styles& st = l.st().base;
  s.merge("A1:" + l.last() + "1");
  s.text("A1", "ПРОТОКОЛ анализа измерительной системы (Gage R&R)", st.title);
  s.rowHeight(1, 26);
  s.merge("A2:" + l.last() + "2");
  s.text("A2", "АО «Зельвор» · ГОСТ Р 51814.5-2005 / MSA 4-е изд.", st.subtitle);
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
  l.heading(9, "2. Объект исследования");
  pair("A10", text::kParameter, "B10", req.Unit.empty() ? req.ParamName : req.ParamName + ", " + req.Unit);
  pair("E10", text::kInstrument, "F10", req.Instrument.empty() ? "— (не привязано к реестру СИ)" : req.Instrument);
  pair("A11", "Метод:", "B11", grrMethodRu(req.Method));
  pair("A12", "Схема:", "B12", schemeText(req));
  pair("E12", "Допуск:", "F12", toleranceText(req, tol));
  const std::string warning = grrVerificationWarning(req.InstrumentVerifiedUntil, req.meta.Date);
  if (warning.empty()) return 13;
  l.note(13, warning, l.st().warn);
  return 14;
}

// The RANGE collection from row h; returns the first row after it.
int writeRangeSheet(Layout& l, int h, const GRRRequest& req, const msa::RangeResult& r) {
  Sheet& s = l.sheet();
  const GRRStyles& st = l.st();
  const std::string_view heads[] = {"Деталь", "Оператор A", "Оператор B", "|A−B|"};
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
    cells += util::format("деталь %d / оператор %s", c[0] + 1, grrOperatorLetter(c[1]));
  }
  return "Размах превышает UCL_R в ячейках: " + cells + " — повторные измерения этих деталей выполнить заново (MSA-4)";
}

// The ARM/ANOVA collection from row h; returns the first row after it.
int writeCrossedSheet(Layout& l, int h, const GRRRequest& req, const msa::CollectionSheet& sh) {
  Sheet& s = l.sheet();
  const GRRStyles& st = l.st();
  const int P = sh.Parts;
  s.text(cellAt(1, h), "Оператор / замер", st.tblHead);
  for (int p = 0; p < P; ++p) s.text(cellAt(p + 2, h), util::format("Деталь %d", p + 1), st.tblHead);
  s.text(cellAt(P + 2, h), "Среднее", st.tblHead);
  int row = h + 1;
  for (const msa::OperatorBlock& op : sh.Ops) {
    s.merge(cellAt(1, row) + ":" + cellAt(P + 2, row), st.opHead);
    s.text(cellAt(1, row), grrOperatorTitle(req.OperatorNames, op.Index), st.opHead);
    ++row;
    for (size_t k = 0; k < op.Trials.size(); ++k, ++row) {
      s.text(cellAt(1, row), util::format("Замер %d", k + 1), st.base.label);
      for (size_t p = 0; p < op.Trials[k].size(); ++p)
        s.number(cellAt(static_cast<int>(p) + 2, row), op.Trials[k][p], st.tblNum);
    }
    l.calcRow(row, "Среднее X̄", op.Means, op.Mean);
    l.calcRow(row, "Размах R", op.Ranges, op.RangeAvg);
  }
  l.calcRow(row, "Среднее по детали X̄p", sh.PartMeans, sh.XBarBar);
  l.calcRow(row, "Средний размах по детали R̄", sh.PartRanges, sh.RBarBar);
  if (const std::string legend = grrOperatorLegend(req.OperatorNames, sh.Operators); !legend.empty())
    l.note(row++, "Контролёры: " + legend, st.base.label);
  ++row;  // one empty row
  s.text(cellAt(1, row++), "Сводка листа сбора:", st.base.label);
  l.summaryLine(row, "X̿ (общее среднее):", sh.XBarBar);
  l.summaryLine(row, "R̄̄ (средний размах):", sh.RBarBar);
  l.summaryLine(row, "X̄_DIFF (размах средних операторов):", sh.XDiff);
  l.summaryLine(row, "R_p (размах средних по деталям):", sh.Rp);
  l.summaryLine(row, "UCL_R = D4 · R̄̄:", sh.UCLR, util::format("D4 = %s (повторов: %d)", pctRu(sh.D4), sh.Trials));
  if (!sh.OutOfCtl.empty()) l.note(row++, outOfControlNote(sh), st.warn);
  l.summaryLine(row, "UCL(x) = X̿ + A₂ · R̄̄:", sh.UCLX, util::format("A₂ = %s (повторов: %d)", pctRu(sh.A2), sh.Trials));
  l.summaryLine(row, "LCL(x) = X̿ − A₂ · R̄̄:", sh.LCLX);
  std::string limits = util::format(
      "Границы карты средних очерчивают разброс измерительной системы. В отличие от контрольной карты процесса, "
      "средние по деталям ДОЛЖНЫ выходить за эти границы: вне границ %d из %d — система различает детали по "
      "величине параметра.",
      sh.PartsOutsideX, sh.Parts);
  const bool tooFew = sh.PartsOutsideX < sh.Parts / 2;
  if (tooFew)
    limits +=
        " Вне границ меньше половины деталей — разрешающей способности системы недостаточно для различения деталей "
        "(MSA-4).";
  l.note(row++, limits, tooFew ? st.warn : st.base.label);
  l.note(row++,
         util::format("Константы MSA-4: K₁ = %s (повторов %d) · K₂ = %s (операторов %d) · K₃ = %s (деталей %d) · D4 = "
                      "%s · A₂ = %s",
                      pctRu(sh.K1), sh.Trials, pctRu(sh.K2), sh.Operators, pctRu(sh.K3), sh.Parts, pctRu(sh.D4),
                      pctRu(sh.A2)),
         st.base.label);
  return row;
}

// Components from h + 1; returns the first row after them.
int writeComponents(Layout& l, int h, const msa::GRRResult& r) {
  Sheet& s = l.sheet();
  const GRRStyles& st = l.st();
  l.heading(h + 1, "4. Компоненты изменчивости измерительной системы");
  s.text(cellAt(1, h + 2), "Компонент", st.tblHead);
  s.text(cellAt(2, h + 2), "σ", st.tblHead);
  s.text(cellAt(3, h + 2), "% к TV", st.tblHead);
  int row = h + 3;
  l.componentRow(row, "Сходимость (EV) · %EV = 100 · EV / TV", r.EV, &r.PctEV);
  l.componentRow(row, "Воспроизводимость — изменчивость оператора (AV) · %AV = 100 · AV / TV", r.AV, &r.PctAV);
  if (r.INT > 0)
    l.componentRow(row, "Взаимодействие оператор × деталь (INT) · %INT = 100 · INT / TV", r.INT, &r.PctINT);
  l.componentRow(row, "Сходимость и воспроизводимость (GRR) · %GRR = 100 · GRR / TV", r.GRR, &r.PctGRR);
  l.componentRow(row, "Изменчивость образца (PV) · %PV = 100 · PV / TV", r.PV, &r.PctPV);
  l.componentRow(row, "Общая изменчивость (TV) = √(GRR² + PV²)", r.TV, nullptr);
  if (r.Method == "ANOVA") {
    s.text(cellAt(1, row++),
           r.Pooled ? "Средние квадраты (ANOVA, взаимодействие объединено с ошибкой):" : "Средние квадраты (ANOVA):",
           st.base.label);
    const std::pair<std::string_view, double> ms[] = {{"MS детали:", r.MSParts},
                                                      {"MS операторы:", r.MSOperators},
                                                      {"MS взаимод.:", r.MSInteraction},
                                                      {"MS ошибка:", r.MSError}};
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
  l.heading(h + 1, "4. Расчёт (метод размахов)");
  const int row = h + 2;
  const std::pair<std::string_view, double> cells[] = {
      {"Средний размах R̄:", r.RBar}, {"d₂*:", r.D2Star}, {"GRR = R̄/d₂*:", r.GRR}};
  int col = 1;
  for (const auto& [label, value] : cells) {
    s.text(cellAt(col, row), label, st.base.label);
    s.number(cellAt(col + 1, row), value, st.num4);
    col += 2;
  }
  return row + 1;
}

// Verdicts from h + 1; returns the criteria row c.
int writeVerdicts(Layout& l, int h, const Study& study, const msa::VerdictThresholds& t) {
  Sheet& s = l.sheet();
  const GRRStyles& st = l.st();
  l.heading(h + 1, "5. Заключение о пригодности измерительной системы");
  int row = h + 2;
  if (study.crossed) {
    const msa::GRRResult& r = *study.crossed;
    l.verdictRow(row, "%GRR по изменчивости (TV):", r.PctGRR, r.VerdictTV, t);
    if (r.PctGRRTol) l.verdictRow(row, "%GRR по допуску:", *r.PctGRRTol, r.VerdictTol, t);
    s.text(cellAt(1, row), "ndc (число различимых категорий):", st.base.label);
    if (r.GRR == 0) {
      s.text(cellAt(2, row), "∞", st.base.value);
    } else {
      s.integer(cellAt(2, row), r.NDCFloor, st.base.value);
    }
    s.text(cellAt(4, row),
           r.NDCOk ? "критерий ndc ≥ 5 выполнен" : "критерий ndc ≥ 5 НЕ выполнен — детали неразличимы системой",
           st.base.label);
    ++row;
  } else {
    const msa::RangeResult& r = *study.range;
    if (r.PctGRRTol) {
      l.verdictRow(row, "%GRR по допуску:", *r.PctGRRTol, r.VerdictTol, t);
    } else {
      s.text(cellAt(1, row++), "Допуск не задан — метод размахов оценивается только по допуску.", st.base.label);
    }
  }
  s.text(cellAt(1, row), "Критерии приёмлемости:", st.base.label);
  s.text(
      cellAt(2, row),
      util::format("< %s %% — годно; %s–%s %% — условно; > %s %% — негодно; ndc ≥ %d (пороги M-REF; база MSA-4 / "
                   "ГОСТ Р 51814.5)",
                   pctRu(t.AcceptPct), pctRu(t.AcceptPct), pctRu(t.ConditionalPct), pctRu(t.ConditionalPct), t.MinNDC),
      st.base.value);
  return row;
}

void writeSignatures(Layout& l, int row, const GRRRequest& req) {
  Sheet& s = l.sheet();
  const Styles& st = l.st().base;
  const refdata::Config cfg = refdata::Load();
  const std::string blank(text::kSignBlank);
  const std::string checker = util::trimSpace(cfg.signCheckerName);
  s.text(cellAt(1, row), text::kSignAuthor, st.label);
  s.text(cellAt(2, row), cfg.signAuthorRole, st.value);
  s.text(cellAt(4, row), blank + " / " + req.meta.Operator, st.value);
  s.text(cellAt(1, row + 1), text::kSignChecker, st.label);
  s.text(cellAt(2, row + 1), cfg.signCheckerRole, st.value);
  s.text(cellAt(4, row + 1), checker.empty() ? blank : blank + " / " + checker, st.value);
}

}  // namespace

util::Result<std::optional<msa::Tolerance>> GRRRequest::tolerance() const {
  if (USL && LSL) return std::optional<msa::Tolerance>(msa::Tolerance{*USL, *LSL});
  if (!USL && !LSL) return std::optional<msa::Tolerance>();
  return util::Error(std::string(text::kTolerancePair));
}

bool grrMethodKnown(std::string_view method) { return !grrMethodRu(method).empty(); }

util::Result<std::string> BuildGRRXLSX(const GRRRequest& req) {
  auto tol = req.tolerance();
  if (!tol) return tol.error();
  const refdata::GRRThresholds g = refdata::Load().grr;
  const msa::VerdictThresholds t = msa::ConfiguredThresholds(g.acceptPct, g.conditionalPct, g.minNdc);
  auto study = computeStudy(req, *tol, t);
  if (!study) return study.error();
  const msa::CollectionSheet* sh = study->crossed && study->crossed->Sheet ? &*study->crossed->Sheet : nullptr;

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

  int h = writeHead(book, l, req, *tol);
  l.heading(h + 1, "3. Результаты измерений — лист сбора данных (MSA-4)");
  h += 2;
  if (study->range) {
    h = writeRangeSheet(l, h, req, *study->range);
    h = writeRangeFigures(l, h, *study->range);
  } else {
    if (sh != nullptr) h = writeCrossedSheet(l, h, req, *sh);
    h = writeComponents(l, h, *study->crossed);
  }
  const int c = writeVerdicts(l, h, *study, t);
  l.heading(c + 2, "6. Заключение");
  l.note(c + 3, study->range ? grrConclusionText(*study->range) : grrConclusionText(*study->crossed), st.wrapText);
  l.heading(c + 5, "7. Подписи");
  writeSignatures(l, c + 6, req);
  return book.finish();
}

}  // namespace report
