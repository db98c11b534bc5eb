#include "report/pieces.h"

#include <algorithm>
#include <cmath>

#include "report/texts.h"
#include "util/utf8.h"

namespace report {

namespace {

std::string RowRange(int row, std::string_view lastCol) {
  return "A" + std::to_string(row) + ":" + std::string(lastCol) + std::to_string(row);
}

// The blank line and the name after it, or the blank line alone.
std::string SignLine(std::string_view name) {
  std::string out(text::kSignBlank);
  out += " / ";
  out += util::TrimSpace(name).empty() ? std::string(text::kSignBlank) : std::string(name);
  return out;
}

}  // namespace

void SectionHeading(Sheet& sheet, int row, std::string_view lastCol, std::string_view text, lxw_format* blockH) {
  sheet.Merge(RowRange(row, lastCol));
  sheet.Text(CellAt(1, row), text, blockH);
  sheet.RowHeight(row, 20);
}

void WriteVoidBanner(Workbook& wb, Sheet& sheet, const Meta& meta, std::string_view lastCol) {
  const std::string notice = meta.VoidNotice();
  if (notice.empty()) return;
  lxw_format* banner = MakeStyle(wb, {.Bold = true,
                                      .Color = 0xFFFFFF,
                                      .Fill = 0xC0392B,
                                      .Align = LXW_ALIGN_CENTER,
                                      .Valign = LXW_ALIGN_VERTICAL_CENTER,
                                      .Wrap = true});
  sheet.Merge(RowRange(3, lastCol), banner);
  sheet.Text("A3", notice, banner);
  sheet.RowHeight(3, 24);
}

void WriteAnchorLine(Sheet& sheet, int row, std::string_view lastCol, const Meta& meta, lxw_format* style) {
  const std::string line = meta.AnchorLine();
  if (line.empty()) return;
  sheet.Merge(RowRange(row, lastCol), style);
  sheet.Text(CellAt(1, row), line, style);
}

double SpcWrapHeight(std::string_view text, int width) {
  const long perLine = std::max(20L, static_cast<long>(std::floor(0.92 * width)));
  const long chars = static_cast<long>(util::Utf8Length(text));
  long lines = (chars + perLine - 1) / perLine;
  lines += lines / 4;
  if (lines < 1) lines = 1;
  return std::min(409.0, 15.0 * static_cast<double>(lines) + 6);
}

void SpcWrapText(Sheet& sheet, int row, std::string_view lastCol, std::string_view text, lxw_format* style, int width) {
  sheet.Merge(RowRange(row, lastCol), style);
  sheet.Text(CellAt(1, row), text, style);
  sheet.RowHeight(row, SpcWrapHeight(text, width));
}

int SpcSignRows(Sheet& sheet, int row, std::string_view lastCol, std::string_view author, const Signatures& signs,
                lxw_format* label, lxw_format* value) {
  const std::string last(lastCol);
  auto signRow = [&](int r, std::string_view title, std::string_view role, std::string_view name) {
    const std::string n = std::to_string(r);
    sheet.Text("A" + n, title, label);
    sheet.Merge("B" + n + ":C" + n, value);
    sheet.Text("B" + n, role, value);
    sheet.Merge("D" + n + ":" + last + n, value);
    sheet.Text("D" + n, SignLine(name), value);
  };
  signRow(row, text::kSignAuthor, signs.AuthorRole, author);
  signRow(row + 1, text::kSignChecker, signs.CheckerRole, signs.CheckerName);
  return row + 2;
}

void SetIndex(Sheet& sheet, std::string_view cell, double v, lxw_format* style) {
  if (!std::isfinite(v)) {
    sheet.Text(cell, "—");
    return;
  }
  sheet.Number(cell, v, style);
}

}  // namespace report
