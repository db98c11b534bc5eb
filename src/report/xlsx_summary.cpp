#include "report/xlsx_summary.h"

#include <algorithm>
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
  Styles Base;
  lxw_format* TblHead;
  lxw_format* TblNum;
};

void Pair(Sheet& sheet, const std::string& labelCell, std::string_view label, const std::string& valueCell,
          std::string_view value, const SummaryStyles& st) {
  sheet.Text(labelCell, label, st.Base.Label);
  sheet.Text(valueCell, value, st.Base.Value);
}

void CountPair(Sheet& sheet, const std::string& labelCell, std::string_view label, const std::string& valueCell,
               int64_t value, const SummaryStyles& st) {
  sheet.Text(labelCell, label, st.Base.Label);
  sheet.Integer(valueCell, value, st.Base.Value);
}

// Rows 4–8: the period, the kind, the workshop, the totals and the author.
void WritePeriod(Sheet& sheet, const SummaryRequest& req, const SummaryStyles& st) {
  const store::ProtocolSummaryReport& s = req.Summary;
  SectionHeading(sheet, 4, kLast, text::kSumPeriod, st.Base.BlockH);
  Pair(sheet, "A5", text::kSumFrom, "B5", util::TrimSpace(s.From).empty() ? text::kSumFromOpen : s.From, st);
  Pair(sheet, "E5", text::kSumTo, "F5", util::TrimSpace(s.To).empty() ? text::kSumToOpen : s.To, st);
  sheet.Text("A6", text::kSumKind, st.Base.Label);
  sheet.Merge("B6:C6");
  sheet.Text("B6", SummaryKindRu(req.Kind), st.Base.Value);
  Pair(sheet, "E6", text::kWorkshop, "F6", req.Info.Workshop, st);
  CountPair(sheet, "A7", text::kSumTotal, "B7", s.Total, st);
  CountPair(sheet, "E7", text::kSumVoided, "F7", s.Voided, st);
  Pair(sheet, "A8", text::kSumAuthor, "B8", req.Info.Operator, st);
  Pair(sheet, "E8", text::kSumDate, "F8", req.Info.Date, st);
}

void WriteStatuses(Workbook& wb, Sheet& sheet, const store::ProtocolSummaryReport& s, const SummaryStyles& st) {
  SectionHeading(sheet, 10, kLast, text::kSumStatuses, st.Base.BlockH);
  sheet.Text("A11", text::kSumStatus, st.TblHead);
  sheet.Text("B11", text::kSumCount, st.TblHead);
  sheet.Text("C11", text::kSumShare, st.TblHead);
  const std::pair<std::string_view, int64_t> rows[] = {{"excellent", s.ByStatus.Excellent},
                                                       {"acceptable", s.ByStatus.Acceptable},
                                                       {"warning", s.ByStatus.Warning},
                                                       {"critical", s.ByStatus.Critical}};
  int64_t graded = 0;
  for (const auto& [status, count] : rows) graded += count;
  int row = 12;
  for (const auto& [status, count] : rows) {
    const std::string n = std::to_string(row++);
    const Colors c = StatusColors(status);
    sheet.Text("A" + n, StatusRu(status), MakeStyle(wb, {.Bold = true, .Color = c.Text, .Fill = c.Fill}));
    sheet.Integer("B" + n, count, st.TblNum);
    sheet.Text("C" + n, SummaryShare(count, graded), st.TblNum);
  }
  // Charts without a tolerance are not graded: every SPC protocol without one
  // of the four statuses, counted apart and outside the shares.
  const Colors none = StatusColors("");
  sheet.Text("A16", StatusRu(""), MakeStyle(wb, {.Bold = true, .Color = none.Text, .Fill = none.Fill}));
  sheet.Integer("B16", std::max<int64_t>(0, s.ByKind.SPC - graded), st.TblNum);
  sheet.Text("C16", text::kNoValue, st.TblNum);
  CountPair(sheet, "A17", text::kSumSPC, "B17", s.ByKind.SPC, st);
}

// Rows from 18; returns the first row after the product rows.
int WriteProducts(Sheet& sheet, const store::ProtocolSummaryReport& s, const SummaryStyles& st) {
  SectionHeading(sheet, 18, kLast, text::kSumProducts, st.Base.BlockH);
  sheet.Text("A19", text::kSumProduct, st.TblHead);
  sheet.Text("B19", text::kSumCount, st.TblHead);
  sheet.Text("C19", text::kSumCritical, st.TblHead);
  if (s.ByProduct.empty()) {
    sheet.Merge("A20:H20");
    sheet.Text("A20", text::kSumNoProducts, st.Base.Label);
    return 21;
  }
  int row = 20;
  for (const store::ProtocolProductStat& p : s.ByProduct) {
    const std::string n = std::to_string(row++);
    sheet.Text("A" + n, util::TrimSpace(p.PartName).empty() ? text::kSumNoProduct : p.PartName, st.Base.Value);
    sheet.Integer("B" + n, p.Total, st.TblNum);
    sheet.Integer("C" + n, p.Critical, st.TblNum);
  }
  return row;
}

void WriteVerdicts(Sheet& sheet, int a, const store::ProtocolSummaryReport& s, const SummaryStyles& st) {
  SectionHeading(sheet, a + 1, kLast, text::kSumVerdicts, st.Base.BlockH);
  sheet.Text(CellAt(1, a + 2), text::kSumVerdict, st.TblHead);
  sheet.Text(CellAt(2, a + 2), text::kSumCount, st.TblHead);
  const std::pair<std::string_view, int64_t> rows[] = {{text::kSumAcceptable, s.GRR.Acceptable},
                                                       {text::kSumConditional, s.GRR.Conditional},
                                                       {text::kSumUnacceptable, s.GRR.Unacceptable}};
  int row = a + 3;
  for (const auto& [label, count] : rows) {
    sheet.Text(CellAt(1, row), label, st.Base.Value);
    sheet.Integer(CellAt(2, row), count, st.TblNum);
    ++row;
  }
  CountPair(sheet, CellAt(1, a + 6), text::kSumMSA, CellAt(2, a + 6), s.ByKind.MSA, st);
}

}  // namespace

std::string SummaryKindRu(std::string_view kind) {
  std::string k = util::TrimSpace(kind);
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (k == "MSA") return std::string(text::kSumKindMSA);
  if (k == "SPC") return std::string(text::kSumKindSPC);
  return std::string(text::kSumKindAll);
}

std::string SummaryShare(int64_t part, int64_t total) {
  if (total <= 0) return "—";
  return FixedComma(100.0 * static_cast<double>(part) / static_cast<double>(total), 1);
}

util::Result<std::string> BuildSummaryXLSX(const SummaryRequest& req, const Signatures& signs) {
  auto wb = Workbook::Create();
  if (!wb) return wb.error();
  Workbook& book = **wb;
  auto created = book.AddSheet(text::kSumSheet);
  if (!created) return created.error();
  Sheet& sheet = *created;
  static constexpr std::pair<std::string_view, double> kWidths[] = {{"A", 34}, {"B", 14}, {"C", 14}, {"D", 18},
                                                                    {"E", 18}, {"F", 16}, {"G", 10}, {"H", 22}};
  for (const auto& [col, width] : kWidths) sheet.ColumnWidth(col, width);
  SummaryStyles st{RegisterStyles(book), nullptr, nullptr};
  st.TblHead = MakeStyle(book, {.Bold = true, .Size = 10, .Fill = 0xE8EAED, .Align = LXW_ALIGN_LEFT});
  st.TblNum = MakeStyle(book, {.Align = LXW_ALIGN_RIGHT});

  sheet.Merge("A1:H1");
  sheet.Text("A1", text::kSumTitle, st.Base.Title);
  sheet.RowHeight(1, 26);
  sheet.Merge("A2:H2");
  sheet.Text("A2", text::kSumSubtitle, st.Base.Subtitle);
  WritePeriod(sheet, req, st);
  WriteStatuses(book, sheet, req.Summary, st);
  const int a = WriteProducts(sheet, req.Summary, st);
  WriteVerdicts(sheet, a, req.Summary, st);
  SectionHeading(sheet, a + 8, kLast, text::kSumVoidedSection, st.Base.BlockH);
  CountPair(sheet, CellAt(1, a + 9), text::kSumVoidedCount, CellAt(2, a + 9), req.Summary.Voided, st);
  SpcWrapText(sheet, a + 10, kLast, text::kSumVoidNote, st.Base.Wrap, kNoteWidth);
  SectionHeading(sheet, a + 12, kLast, text::kSumSignatures, st.Base.BlockH);
  SpcSignRows(sheet, a + 13, kLast, req.Info.Operator, signs, st.Base.Label, st.Base.Value);
  return book.Finish();
}

}  // namespace report
