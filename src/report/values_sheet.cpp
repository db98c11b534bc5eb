#include "report/values_sheet.h"

#include <algorithm>
#include <string>

#include "report/texts.h"

namespace report {

util::Status WriteValuesSheet(Workbook& book, const Request& req, bool subgroupChart, lxw_format* head,
                              lxw_format* number) {
  auto created = book.addSheet(text::kSheetValues);
  if (!created) return created.error();
  Sheet& sheet = *created;
  sheet.columnWidth("A", 14);
  if (!subgroupChart) {
    sheet.columnWidth("B", 18);
    sheet.text("A1", text::kValuesNo, head);
    sheet.text("B1", req.Unit.empty() ? std::string(text::kValuesValue)
                                      : std::string(text::kValuesValue) + ", " + req.Unit,
               head);
    for (size_t i = 0; i < req.Values.size(); ++i) {
      const int row = static_cast<int>(i) + 2;
      sheet.integer(cellAt(1, row), static_cast<std::int64_t>(i) + 1);
      sheet.number(cellAt(2, row), req.Values[i], number);
    }
    return {};
  }
  size_t width = 0;
  for (const auto& g : req.Subgroups) width = std::max(width, g.size());
  sheet.text("A1", text::kValuesSubgroupNo, head);
  for (size_t j = 0; j < width; ++j) {
    const int column = static_cast<int>(j) + 2;
    sheet.columnWidth(columnName(column), 12);
    sheet.text(cellAt(column, 1), "x" + std::to_string(j + 1), head);
  }
  for (size_t i = 0; i < req.Subgroups.size(); ++i) {
    const int row = static_cast<int>(i) + 2;
    sheet.integer(cellAt(1, row), static_cast<std::int64_t>(i) + 1);
    for (size_t j = 0; j < req.Subgroups[i].size(); ++j)
      sheet.number(cellAt(static_cast<int>(j) + 2, row), req.Subgroups[i][j], number);
  }
  return {};
}

}  // namespace report
