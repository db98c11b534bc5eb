#include "report/xlsx_summary.h"

#include <cctype>

#include "report/fixed.h"
#include "report/pieces.h"
#include "report/styles.h"
#include "report/texts.h"
#include "report/workbook.h"
#include "util/utf8.h"

namespace report {

namespace {

constexpr std::string_view kLast = "H";
constexpr int kNoteWidth = 146;

struct SummaryStyles {
  Styles base;
  lxw_format* tblHead;
  lxw_format* tblNum;
};

void pair(Sheet& sheet, const std::string& labelCell, std::string_view label, const std::string& valueCell,
          std::string_view value, const SummaryStyles& st) {
  sheet.text(labelCell, label, st.base.label);
  sheet.text(valueCell, value, st.base.value);
}

void countPair(Sheet& sheet, const std::string& labelCell, std::string_view label, const std::string& valueCell,
               int64_t value, const SummaryStyles& st) {
  sheet.text(labelCell, label, st.base.label);
  sheet.integer(valueCell, value, st.base.value);
}

// Rows 4–8: the period, the kind, the workshop, the totals and the author.
void writePeriod(Sheet& sheet, const SummaryRequest& req, const SummaryStyles& st) {
  const store::ProtocolSummaryReport& s = req.Summary;
  sectionHeading(sheet, 4, kLast, text::kSumPeriod, st.base.blockH);
  pair(sheet, "A5", text::kSumFrom, "B5", util::trimSpace(s.From).empty() ? text::kSumFromOpen : s.From, st);
  pair(sheet, "E5", text::kSumTo, "F5", util::trimSpace(s.To).empty() ? text::kSumToOpen : s.To, st);
  sheet.text("A6", text::kSumKind, st.base.label);
  sheet.merge("B6:C6");
  sheet.text("B6", summaryKindRu(req.Kind), st.base.value);
  pair(sheet, "E6", text::kWorkshop, "F6", req.meta.Workshop, st);
  countPair(sheet, "A7", text::kSumTotal, "B7", s.Total, st);
  countPair(sheet, "E7", text::kSumVoided, "F7", s.Voided, st);
  pair(sheet, "A8", text::kSumAuthor, "B8", req.meta.Operator, st);
  pair(sheet, "E8", text::kSumDate, "F8", req.meta.Date, st);
}

void writeStatuses(Workbook& wb, Sheet& sheet, const store::ProtocolSummaryReport& s, const SummaryStyles& st) {
  sectionHeading(sheet, 10, kLast, text::kSumStatuses, st.base.blockH);
  sheet.text("A11", text::kSumStatus, st.tblHead);
  sheet.text("B11", text::kSumCount, st.tblHead);
  sheet.text("C11", text::kSumShare, st.tblHead);
  const std::pair<std::string_view, int64_t> rows[] = {{"excellent", s.ByStatus.Excellent},
                                                       {"acceptable", s.ByStatus.Acceptable},
                                                       {"warning", s.ByStatus.Warning},
                                                       {"critical", s.ByStatus.Critical}};
  int64_t graded = 0;
  for (const auto& [status, count] : rows) graded += count;
  int row = 12;
  for (const auto& [status, count] : rows) {
    const std::string n = std::to_string(row++);
    const Colors c = statusColors(status);
    sheet.text("A" + n, statusRu(status), makeStyle(wb, {.bold = true, .color = c.text, .fill = c.fill}));
    sheet.integer("B" + n, count, st.tblNum);
    sheet.text("C" + n, summaryShare(count, graded), st.tblNum);
  }
  countPair(sheet, "A16", text::kSumSPC, "B16", s.ByKind.SPC, st);
}

// Rows from 18; returns the first row after the product rows.
int writeProducts(Sheet& sheet, const store::ProtocolSummaryReport& s, const SummaryStyles& st) {
  sectionHeading(sheet, 18, kLast, text::kSumProducts, st.base.blockH);
  sheet.text("A19", text::kSumProduct, st.tblHead);
  sheet.text("B19", text::kSumCount, st.tblHead);
  sheet.text("C19", text::kSumCritical, st.tblHead);
  if (s.ByProduct.empty()) {
    sheet.merge("A20:H20");
    sheet.text("A20", text::kSumNoProducts, st.base.label);
    return 21;
  }
  int row = 20;
  for (const store::ProtocolProductStat& p : s.ByProduct) {
    const std::string n = std::to_string(row++);
    sheet.text("A" + n, util::trimSpace(p.PartName).empty() ? text::kSumNoProduct : p.PartName, st.base.value);
    sheet.integer("B" + n, p.Total, st.tblNum);
    sheet.integer("C" + n, p.Critical, st.tblNum);
  }
  return row;
}

void writeVerdicts(Sheet& sheet, int a, const store::ProtocolSummaryReport& s, const SummaryStyles& st) {
  sectionHeading(sheet, a + 1, kLast, text::kSumVerdicts, st.base.blockH);
  sheet.text(cellAt(1, a + 2), text::kSumVerdict, st.tblHead);
  sheet.text(cellAt(2, a + 2), text::kSumCount, st.tblHead);
  const std::pair<std::string_view, int64_t> rows[] = {{text::kSumAcceptable, s.GRR.Acceptable},
                                                       {text::kSumConditional, s.GRR.Conditional},
                                                       {text::kSumUnacceptable, s.GRR.Unacceptable}};
  int row = a + 3;
  for (const auto& [label, count] : rows) {
    sheet.text(cellAt(1, row), label, st.base.value);
    sheet.integer(cellAt(2, row), count, st.tblNum);
    ++row;
  }
  countPair(sheet, cellAt(1, a + 6), text::kSumMSA, cellAt(2, a + 6), s.ByKind.MSA, st);
}

}  // namespace

std::string summaryKindRu(std::string_view kind) {
  std::string k = util::trimSpace(kind);
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (k == "MSA") return std::string(text::kSumKindMSA);
  if (k == "SPC") return std::string(text::kSumKindSPC);
  return std::string(text::kSumKindAll);
}

std::string summaryShare(int64_t part, int64_t total) {
  if (total <= 0) return "—";
  return FixedComma(100.0 * static_cast<double>(part) / static_cast<double>(total), 1);
}

util::Result<std::string> BuildSummaryXLSX(const SummaryRequest& req, const Signatures& signs) {
  auto wb = Workbook::Create();
  if (!wb) return wb.error();
  Workbook& book = **wb;
  auto created = book.addSheet(text::kSumSheet);
  if (!created) return created.error();
  Sheet& sheet = *created;
  static constexpr std::pair<std::string_view, double> kWidths[] = {{"A", 34}, {"B", 14}, {"C", 14}, {"D", 18},
                                                                    {"E", 18}, {"F", 16}, {"G", 10}, {"H", 22}};
  for (const auto& [col, width] : kWidths) sheet.columnWidth(col, width);
  SummaryStyles st{registerStyles(book), nullptr, nullptr};
  st.tblHead = makeStyle(book, {.bold = true, .size = 10, .fill = 0xE8EAED, .align = LXW_ALIGN_LEFT});
  st.tblNum = makeStyle(book, {.align = LXW_ALIGN_RIGHT});

  sheet.merge("A1:H1");
  sheet.text("A1", text::kSumTitle, st.base.title);
  sheet.rowHeight(1, 26);
  sheet.merge("A2:H2");
  sheet.text("A2", text::kSumSubtitle, st.base.subtitle);
  writePeriod(sheet, req, st);
  writeStatuses(book, sheet, req.Summary, st);
  const int a = writeProducts(sheet, req.Summary, st);
  writeVerdicts(sheet, a, req.Summary, st);
  sectionHeading(sheet, a + 8, kLast, text::kSumVoidedSection, st.base.blockH);
  countPair(sheet, cellAt(1, a + 9), text::kSumVoidedCount, cellAt(2, a + 9), req.Summary.Voided, st);
  spcWrapText(sheet, a + 10, kLast, text::kSumVoidNote, st.base.wrap, kNoteWidth);
  sectionHeading(sheet, a + 12, kLast, text::kSumSignatures, st.base.blockH);
  spcSignRows(sheet, a + 13, kLast, req.meta.Operator, signs, st.base.label, st.base.value);
  return book.finish();
}

}  // namespace report
