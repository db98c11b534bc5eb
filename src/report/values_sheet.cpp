#include "report/values_sheet.h"

#include <algorithm>
#include <string>

#include "report/texts.h"

namespace report {

util::Status WriteValuesSheet(Workbook& book, const Request& req, bool subgroupChart, lxw_format* head,
                              lxw_format* number) {
  auto created = book.AddSheet(text::kSheetValues);
  if (!created) return created.error();
  Sheet& sheet = *created;
  sheet.ColumnWidth("A", 14);
  if (!subgroupChart) {
    sheet.ColumnWidth("B", 18);
    sheet.Text("A1", text::kValuesNo, head);
    sheet.Text("B1",
               req.Unit.empty() ? std::string(text::kValuesValue) : std::string(text::kValuesValue) + ", " + req.Unit,
               head);
    for (size_t i = 0; i < req.Values.size(); ++i) {
      const int row = static_cast<int>(i) + 2;
      sheet.Integer(CellAt(1, row), static_cast<std::int64_t>(i) + 1);
      sheet.Number(CellAt(2, row), req.Values[i], number);
    }
    return {};
  }
  size_t width = 0;
  for (const auto& g : req.SubgroupValues) width = std::max(width, g.size());
  sheet.Text("A1", text::kValuesSubgroupNo, head);
  for (size_t j = 0; j < width; ++j) {
    const int column = static_cast<int>(j) + 2;
    sheet.ColumnWidth(ColumnName(column), 12);
    sheet.Text(CellAt(column, 1), "x" + std::to_string(j + 1), head);
  }
  for (size_t i = 0; i < req.SubgroupValues.size(); ++i) {
    const int row = static_cast<int>(i) + 2;
    sheet.Integer(CellAt(1, row), static_cast<std::int64_t>(i) + 1);
    for (size_t j = 0; j < req.SubgroupValues[i].size(); ++j)
      sheet.Number(CellAt(static_cast<int>(j) + 2, row), req.SubgroupValues[i][j], number);
  }
  return {};
}

}  // namespace report
