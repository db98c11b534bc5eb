#include "report/xlsx_verification.h"

#include "report/pieces.h"
#include "report/styles.h"
#include "report/workbook.h"

namespace report {

namespace {

constexpr std::string_view kLast = "H";
constexpr uint32_t kPassFill = 0xD4EDDA;
constexpr uint32_t kFailFill = 0xF8D7DA;

struct VerificationStyles {
  Styles Base;
  lxw_format* Head;
  lxw_format* Pass;
  lxw_format* Fail;
  lxw_format* Lre;
};

void Fact(Sheet& sheet, int row, std::string_view label, std::string_view value, const VerificationStyles& st) {
  sheet.Text(CellAt(1, row), label, st.Base.Label);
  sheet.Merge(CellAt(2, row) + ":" + CellAt(8, row));
  sheet.Text(CellAt(2, row), value, st.Base.Value);
}

lxw_format* VerdictStyle(bool ok, const VerificationStyles& st) { return ok ? st.Pass : st.Fail; }
std::string_view VerdictText(bool ok) { return ok ? "пройдено" : "НЕ ПРОЙДЕНО"; }

// Rows from `row`; returns the first row after the installation part.
int WriteInstallation(Sheet& sheet, int row, const verification::Report& r, const VerificationStyles& st) {
  const verification::Installation& s = r.Setup;
  SectionHeading(sheet, row++, kLast, "1. Установка (IQ)", st.Base.BlockH);
  const std::pair<std::string_view, std::string> facts[] = {
      {"Версия", s.Version},
      {"Коммит", s.Commit},
      {"Тип сборки", s.BuildType},
      {"Компилятор", s.Compiler},
      {"ОС", s.OS},
      {"SQLite", s.SQLiteVersion},
      {"Версия схемы БД", std::to_string(s.SchemaVersion)},
      {"Время (UTC)", r.RanAt},
      {"Пользователь", r.User},
      {"Длительность, мс", std::to_string(r.DurationMs)},
      {"Манифест", s.Manifest},
  };
  for (const auto& [label, value] : facts) Fact(sheet, row++, label, value, st);
  ++row;
  sheet.Text(CellAt(1, row), "Файл", st.Head);
  sheet.Merge(CellAt(2, row) + ":" + CellAt(4, row), st.Head);
  sheet.Text(CellAt(2, row), "SHA-256 сейчас", st.Head);
  sheet.Merge(CellAt(5, row) + ":" + CellAt(7, row), st.Head);
  sheet.Text(CellAt(5, row), "SHA-256 по манифесту", st.Head);
  sheet.Text(CellAt(8, row), "Итог", st.Head);
  ++row;
  for (const verification::FileCheck& f : s.Files) {
    sheet.Text(CellAt(1, row), f.Name, st.Base.Value);
    sheet.Merge(CellAt(2, row) + ":" + CellAt(4, row));
    sheet.Text(CellAt(2, row), f.Sha256.empty() ? "—" : f.Sha256, st.Base.Value);
    sheet.Merge(CellAt(5, row) + ":" + CellAt(7, row));
    sheet.Text(CellAt(5, row), f.Expected.value_or("нет в манифесте"), st.Base.Value);
    sheet.Text(CellAt(8, row), VerdictText(f.Ok), VerdictStyle(f.Ok, st));
    ++row;
  }
  for (const std::string& p : s.Problems) {
    sheet.Merge(CellAt(1, row) + ":" + CellAt(8, row));
    sheet.Text(CellAt(1, row++), p, st.Base.Warn);
  }
  return row + 1;
}

void WriteCases(Sheet& sheet, int row, const verification::Report& r, const VerificationStyles& st) {
  SectionHeading(sheet, row++, kLast, "2. Расчёты (OQ)", st.Base.BlockH);
  static constexpr std::string_view kHeads[] = {"Пример", "Величина",   "Аттестованное", "Вычислено",
                                                "LRE",    "Требование", "Итог",          "Примечание"};
  for (int c = 0; c < 8; ++c) sheet.Text(CellAt(c + 1, row), kHeads[c], st.Head);
  ++row;
  std::string group;
  for (const verification::CaseResult& c : r.Cases) {
    if (c.Group != group) {
      group = c.Group;
      sheet.Merge(CellAt(1, row) + ":" + CellAt(8, row));
      sheet.Text(CellAt(1, row++), group, st.Base.Label);
    }
    sheet.Text(CellAt(1, row), c.Name, st.Base.Value);
    sheet.Text(CellAt(2, row), c.Quantity, st.Base.Value);
    sheet.Text(CellAt(3, row), c.Certified, st.Base.Value);
    sheet.Text(CellAt(4, row), c.Computed.value_or("—"), st.Base.Value);
    if (c.LRE) {
      sheet.Number(CellAt(5, row), *c.LRE, st.Lre);
    } else {
      sheet.Text(CellAt(5, row), "—", st.Base.Value);
    }
    sheet.Text(CellAt(6, row), c.Required, st.Base.Value);
    sheet.Text(CellAt(7, row), VerdictText(c.Passed), VerdictStyle(c.Passed, st));
    sheet.Text(CellAt(8, row), c.Note, st.Base.Wrap);
    ++row;
  }
}

}  // namespace

util::Result<std::string> BuildVerificationXLSX(const verification::Report& r) {
  auto wb = Workbook::Create();
  if (!wb) return wb.error();
  Workbook& book = **wb;
  auto created = book.AddSheet("Проверка расчётов");
  if (!created) return created.error();
  Sheet& sheet = *created;
  static constexpr std::pair<std::string_view, double> kWidths[] = {{"A", 26}, {"B", 30}, {"C", 24}, {"D", 24},
                                                                    {"E", 8},  {"F", 26}, {"G", 14}, {"H", 40}};
  for (const auto& [col, width] : kWidths) sheet.ColumnWidth(col, width);
  VerificationStyles st{RegisterStyles(book), nullptr, nullptr, nullptr, nullptr};
  st.Head = MakeStyle(book, {.Bold = true, .Size = 10, .Fill = 0xE8EAED, .Align = LXW_ALIGN_LEFT});
  st.Pass = MakeStyle(book, {.Bold = true, .Fill = kPassFill});
  st.Fail = MakeStyle(book, {.Bold = true, .Color = 0x8E2A20, .Fill = kFailFill});
  st.Lre = MakeStyle(book, {.Align = LXW_ALIGN_RIGHT, .NumFormat = "0.0"});

  sheet.Merge("A1:H1");
  sheet.Text("A1", "Отчёт о проверке расчётов (IQ/OQ)", st.Base.Title);
  sheet.RowHeight(1, 26);
  sheet.Merge("A2:H2");
  const std::string verdict =
      r.Passed ? "Проверка пройдена: все примеры в пределах требований, установка совпадает с манифестом"
               : "Проверка НЕ пройдена: не пройдено примеров — " + std::to_string(r.CasesFailed) +
                     "; несоответствий установки — " + std::to_string(r.Setup.Problems.size());
  sheet.Text("A2", verdict, r.Passed ? st.Pass : st.Fail);
  const int next = WriteInstallation(sheet, 4, r, st);
  WriteCases(sheet, next, r, st);
  return book.Finish();
}

std::string VerificationFilename(std::string_view ranAt) {
  return "Kvarta-проверка-расчётов-" + std::string(ranAt.substr(0, 10)) + ".xlsx";
}

}  // namespace report
