#include "report/pieces.h"

#include <algorithm>
#include <cmath>

#include "report/texts.h"
#include "util/utf8.h"

namespace report {

namespace {

std::string rowRange(int row, std::string_view lastCol) {
  return "A" + std::to_string(row) + ":" + std::string(lastCol) + std::to_string(row);
}

// The blank line and the name after it, or the blank line alone.
std::string signLine(std::string_view name) {
  std::string out(text::kSignBlank);
  out += " / ";
  out += util::trimSpace(name).empty() ? std::string(text::kSignBlank) : std::string(name);
  return out;
}

}  // namespace

void sectionHeading(Sheet& sheet, int row, std::string_view lastCol, std::string_view text, lxw_format* blockH) {
  sheet.merge(rowRange(row, lastCol));
  sheet.text(cellAt(1, row), text, blockH);
  sheet.rowHeight(row, 20);
}

void writeVoidBanner(Workbook& wb, Sheet& sheet, const Meta& meta, std::string_view lastCol) {
  const std::string notice = meta.VoidNotice();
  if (notice.empty()) return;
  lxw_format* banner = makeStyle(wb, {.bold = true,
                                      .color = 0xFFFFFF,
                                      .fill = 0xC0392B,
                                      .align = LXW_ALIGN_CENTER,
                                      .valign = LXW_ALIGN_VERTICAL_CENTER,
                                      .wrap = true});
  sheet.merge(rowRange(3, lastCol), banner);
  sheet.text("A3", notice, banner);
  sheet.rowHeight(3, 24);
}

double spcWrapHeight(std::string_view text, int width) {
  const long perLine = std::max(20L, static_cast<long>(std::floor(0.92 * width)));
  const long chars = static_cast<long>(util::utf8Length(text));
  long lines = (chars + perLine - 1) / perLine;
  lines += lines / 4;
  if (lines < 1) lines = 1;
  return std::min(409.0, 15.0 * static_cast<double>(lines) + 6);
}

void spcWrapText(Sheet& sheet, int row, std::string_view lastCol, std::string_view text, lxw_format* style, int width) {
  sheet.merge(rowRange(row, lastCol), style);
  sheet.text(cellAt(1, row), text, style);
  sheet.rowHeight(row, spcWrapHeight(text, width));
}

int spcSignRows(Sheet& sheet, int row, std::string_view lastCol, std::string_view author, const Signatures& signs,
                lxw_format* label, lxw_format* value) {
  const std::string last(lastCol);
  auto signRow = [&](int r, std::string_view title, std::string_view role, std::string_view name) {
    const std::string n = std::to_string(r);
    sheet.text("A" + n, title, label);
    sheet.merge("B" + n + ":C" + n, value);
    sheet.text("B" + n, role, value);
    sheet.merge("D" + n + ":" + last + n, value);
    sheet.text("D" + n, signLine(name), value);
  };
  signRow(row, text::kSignAuthor, signs.authorRole, author);
  signRow(row + 1, text::kSignChecker, signs.checkerRole, signs.checkerName);
  return row + 2;
}

void setIndex(Sheet& sheet, std::string_view cell, double v, lxw_format* style) {
  if (!std::isfinite(v)) {
    sheet.text(cell, "—");
    return;
  }
  sheet.number(cell, v, style);
}

}  // namespace report
