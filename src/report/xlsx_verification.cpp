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
  Styles base;
  lxw_format* head;
  lxw_format* pass;
  lxw_format* fail;
  lxw_format* lre;
};

void fact(Sheet& sheet, int row, std::string_view label, std::string_view value, const VerificationStyles& st) {
  sheet.text(cellAt(1, row), label, st.base.label);
  sheet.merge(cellAt(2, row) + ":" + cellAt(8, row));
  sheet.text(cellAt(2, row), value, st.base.value);
}

lxw_format* verdictStyle(bool ok, const VerificationStyles& st) { return ok ? st.pass : st.fail; }
std::string_view verdictText(bool ok) { return ok ? "пройдено" : "НЕ ПРОЙДЕНО"; }

// Rows from `row`; returns the first row after the installation part.
int writeInstallation(Sheet& sheet, int row, const verification::Report& r, const VerificationStyles& st) {
  const verification::Installation& s = r.Setup;
  sectionHeading(sheet, row++, kLast, "1. Установка (IQ)", st.base.blockH);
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
  for (const auto& [label, value] : facts) fact(sheet, row++, label, value, st);
  ++row;
  sheet.text(cellAt(1, row), "Файл", st.head);
  sheet.merge(cellAt(2, row) + ":" + cellAt(4, row), st.head);
  sheet.text(cellAt(2, row), "SHA-256 сейчас", st.head);
  sheet.merge(cellAt(5, row) + ":" + cellAt(7, row), st.head);
  sheet.text(cellAt(5, row), "SHA-256 по манифесту", st.head);
  sheet.text(cellAt(8, row), "Итог", st.head);
  ++row;
  for (const verification::FileCheck& f : s.Files) {
    sheet.text(cellAt(1, row), f.Name, st.base.value);
    sheet.merge(cellAt(2, row) + ":" + cellAt(4, row));
    sheet.text(cellAt(2, row), f.Sha256.empty() ? "—" : f.Sha256, st.base.value);
    sheet.merge(cellAt(5, row) + ":" + cellAt(7, row));
    sheet.text(cellAt(5, row), f.Expected.value_or("нет в манифесте"), st.base.value);
    sheet.text(cellAt(8, row), verdictText(f.Ok), verdictStyle(f.Ok, st));
    ++row;
  }
  for (const std::string& p : s.Problems) {
    sheet.merge(cellAt(1, row) + ":" + cellAt(8, row));
    sheet.text(cellAt(1, row++), p, st.base.warn);
  }
  return row + 1;
}

void writeCases(Sheet& sheet, int row, const verification::Report& r, const VerificationStyles& st) {
  sectionHeading(sheet, row++, kLast, "2. Расчёты (OQ)", st.base.blockH);
  static constexpr std::string_view kHeads[] = {"Пример", "Величина",   "Аттестованное", "Вычислено",
                                                "LRE",    "Требование", "Итог",          "Примечание"};
  for (int c = 0; c < 8; ++c) sheet.text(cellAt(c + 1, row), kHeads[c], st.head);
  ++row;
  std::string group;
  for (const verification::CaseResult& c : r.Cases) {
    if (c.Group != group) {
      group = c.Group;
      sheet.merge(cellAt(1, row) + ":" + cellAt(8, row));
      sheet.text(cellAt(1, row++), group, st.base.label);
    }
    sheet.text(cellAt(1, row), c.Name, st.base.value);
    sheet.text(cellAt(2, row), c.Quantity, st.base.value);
    sheet.text(cellAt(3, row), c.Certified, st.base.value);
    sheet.text(cellAt(4, row), c.Computed.value_or("—"), st.base.value);
    if (c.LRE) {
      sheet.number(cellAt(5, row), *c.LRE, st.lre);
    } else {
      sheet.text(cellAt(5, row), "—", st.base.value);
    }
    sheet.text(cellAt(6, row), c.Required, st.base.value);
    sheet.text(cellAt(7, row), verdictText(c.Passed), verdictStyle(c.Passed, st));
    sheet.text(cellAt(8, row), c.Note, st.base.wrap);
    ++row;
  }
}

}  // namespace

util::Result<std::string> BuildVerificationXLSX(const verification::Report& r) {
  auto wb = Workbook::Create();
  if (!wb) return wb.error();
  Workbook& book = **wb;
  auto created = book.addSheet("Проверка расчётов");
  if (!created) return created.error();
  Sheet& sheet = *created;
  static constexpr std::pair<std::string_view, double> kWidths[] = {{"A", 26}, {"B", 30}, {"C", 24}, {"D", 24},
                                                                    {"E", 8},  {"F", 26}, {"G", 14}, {"H", 40}};
  for (const auto& [col, width] : kWidths) sheet.columnWidth(col, width);
  VerificationStyles st{registerStyles(book), nullptr, nullptr, nullptr, nullptr};
  st.head = makeStyle(book, {.bold = true, .size = 10, .fill = 0xE8EAED, .align = LXW_ALIGN_LEFT});
  st.pass = makeStyle(book, {.bold = true, .fill = kPassFill});
  st.fail = makeStyle(book, {.bold = true, .color = 0x8E2A20, .fill = kFailFill});
  st.lre = makeStyle(book, {.align = LXW_ALIGN_RIGHT, .numFormat = "0.0"});

  sheet.merge("A1:H1");
  sheet.text("A1", "Отчёт о проверке расчётов (IQ/OQ)", st.base.title);
  sheet.rowHeight(1, 26);
  sheet.merge("A2:H2");
  const std::string verdict =
      r.Passed ? "Проверка пройдена: все примеры в пределах требований, установка совпадает с манифестом"
               : "Проверка НЕ пройдена: не пройдено примеров — " + std::to_string(r.CasesFailed) +
                     "; несоответствий установки — " + std::to_string(r.Setup.Problems.size());
  sheet.text("A2", verdict, r.Passed ? st.pass : st.fail);
  const int next = writeInstallation(sheet, 4, r, st);
  writeCases(sheet, next, r, st);
  return book.finish();
}

std::string VerificationFilename(std::string_view ranAt) {
  return "Kvarta-проверка-расчётов-" + std::string(ranAt.substr(0, 10)) + ".xlsx";
}

}  // namespace report
