/*
 * Writes the audit trail into one sheet. A merged title comes first, then a line with the export
 * time, the entity filter (or "все"), the record count and, when the list was cut, a note. Below
 * them sit a header row at row 4 and one row per record from row 5, in the order given. The column
 * labels and widths come from one table, so the nine columns, the header and the cells stay
 * aligned, and kLast has to name the last of them.
 */
#include "report/xlsx_audit.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "report/styles.h"
#include "report/workbook.h"
#include "util/format.h"

namespace report {

namespace {

constexpr std::string_view kSheetName = "Журнал действий";
constexpr std::string_view kTitle = "ЖУРНАЛ ДЕЙСТВИЙ (АУДИТ)";
constexpr std::string_view kMadeFormat = "Выгружен %s · объекты: %s · записей: %d";
constexpr std::string_view kCut = " (последние; более ранние не вошли)";
constexpr std::string_view kAllEntities = "все";
constexpr std::string_view kLast = "I";
constexpr int kHeadRow = 4;

constexpr std::pair<std::string_view, double> kColumns[] = {{"№ записи", 10},   {"Когда (UTC)", 21}, {"Кто", 24},
                                                            {"Действие", 16},   {"Объект", 16},      {"№ объекта", 10},
                                                            {"Что именно", 44}, {"Изменения", 48},   {"Причина", 30}};

constexpr std::pair<std::string_view, std::string_view> kActions[] = {
    {"create", "создание"}, {"update", "изменение"},          {"delete", "удаление"},
    {"login", "вход"},      {"login-fail", "неудачный вход"}, {"logout", "выход"}};

}  // namespace

// A linear lookup in kActions; an action not listed is returned unchanged.
std::string_view AuditActionRu(std::string_view action) {
  for (const auto& [code, label] : kActions)
    if (code == action) return label;
  return action;
}

util::Result<std::string> BuildAuditXLSX(const AuditSheet& a) {
  auto wb = Workbook::Create();
  if (!wb) return wb.error();
  Workbook& book = **wb;
  auto created = book.AddSheet(kSheetName);
  if (!created) return created.error();
  Sheet& sheet = *created;
  const Styles st = RegisterStyles(book);
  lxw_format* head = MakeStyle(book, {.Bold = true, .Fill = 0xE8EAED, .Align = LXW_ALIGN_CENTER, .Wrap = true});
  lxw_format* cell = MakeStyle(book, {.Valign = LXW_ALIGN_VERTICAL_TOP, .Wrap = true});
  lxw_format* plain = MakeStyle(book, {.Valign = LXW_ALIGN_VERTICAL_TOP});

  const int columns = static_cast<int>(std::size(kColumns));
  // Columns are counted from 1, so column 1 is A and takes the width of kColumns[0].
  for (int col = 1; col <= columns; ++col) sheet.ColumnWidth(ColumnName(col), kColumns[col - 1].second);
  sheet.Merge(util::Format("A1:%s1", kLast));
  sheet.Text("A1", kTitle, st.Title);
  // The count is the number of rows handed in, so with Cut set it is the number written, not the
  // number matched.
  std::string made = util::Format(kMadeFormat, a.MadeAt, a.Entity.empty() ? kAllEntities : std::string_view(a.Entity),
                                  a.Rows.size());
  if (a.Cut) made += kCut;
  sheet.Merge(util::Format("A2:%s2", kLast));
  sheet.Text("A2", made, st.Subtitle);

  for (int col = 1; col <= columns; ++col) sheet.Text(CellAt(col, kHeadRow), kColumns[col - 1].first, head);
  int row = kHeadRow + 1;
  // Identifiers and times use the unwrapped style and the free texts wrap. All cells are
  // top-aligned, so the cells of a row start level when Changes spans several lines.
  for (const AuditRow& r : a.Rows) {
    sheet.Integer(CellAt(1, row), r.ID, plain);
    sheet.Text(CellAt(2, row), r.CreatedAt, plain);
    sheet.Text(CellAt(3, row), r.Actor, cell);
    sheet.Text(CellAt(4, row), AuditActionRu(r.Action), cell);
    sheet.Text(CellAt(5, row), r.Entity, cell);
    // An EntityID of 0 leaves the object number cell blank.
    if (r.EntityID != 0) sheet.Integer(CellAt(6, row), r.EntityID, plain);
    sheet.Text(CellAt(7, row), r.Details, cell);
    sheet.Text(CellAt(8, row), r.Changes, cell);
    sheet.Text(CellAt(9, row), r.Reason, cell);
    ++row;
  }
  return book.Finish();
}

}  // namespace report
