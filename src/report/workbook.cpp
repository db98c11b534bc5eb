#include "report/workbook.h"

#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "report/texts.h"
#include "util/utf8.h"

namespace report {

namespace {

constexpr std::string_view kFileName = "/workbook.xlsx";
constexpr size_t kCellChars = 32767;

// The top-left and bottom-right cells of "A1:H1" (a single cell is both).
struct Range {
  lxw_row_t Row1, Row2;
  lxw_col_t Col1, Col2;
};

Range RangeOf(std::string_view range) {
  const std::string text(range);
  const auto colon = text.find(':');
  const std::string first = text.substr(0, colon);
  const std::string last = colon == std::string::npos ? first : text.substr(colon + 1);
  return {lxw_name_to_row(first.c_str()), lxw_name_to_row(last.c_str()), lxw_name_to_col(first.c_str()),
          lxw_name_to_col(last.c_str())};
}

}  // namespace

std::string ColumnName(int column) {
  std::string out;
  for (int c = column; c > 0; c = (c - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (c - 1) % 26));
  return out;
}

std::string CellAt(int column, int row) { return ColumnName(column) + std::to_string(row); }

void Sheet::ColumnWidth(std::string_view column, double width) {
  const std::string name(column);
  const lxw_col_t c = lxw_name_to_col(name.c_str());
  (void)worksheet_set_column(ws_, c, c, width, nullptr);
}

void Sheet::ColumnWidths(std::string_view columns, double width) {
  const std::string name(columns);
  (void)worksheet_set_column(ws_, lxw_name_to_col(name.c_str()), lxw_name_to_col_2(name.c_str()), width, nullptr);
}

void Sheet::RowHeight(int row, double points) { (void)worksheet_set_row(ws_, row - 1, points, nullptr); }

void Sheet::Text(std::string_view cell, std::string_view s, lxw_format* f) {
  const Range at = RangeOf(cell);
  std::string value(s.substr(0, s.find('\0')));  // the library reads C strings
  // A cell holds at most 32,767 characters: a longer text (the special causes
  // of a million points) is cut where it shows, never left out.
  if (util::Utf8Length(value) > kCellChars) {
    size_t chars = 0, end = 0;
    while (end < value.size() && chars < kCellChars - 1) {
      ++end;
      while (end < value.size() && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) ++end;
      ++chars;
    }
    value = value.substr(0, end) + "…";
  }
  Note(worksheet_write_string(ws_, at.Row1, at.Col1, value.c_str(), f), cell);
}

void Sheet::Number(std::string_view cell, double v, lxw_format* f) {
  if (!std::isfinite(v)) {
    Text(cell, "—");
    return;
  }
  const Range at = RangeOf(cell);
  Note(worksheet_write_number(ws_, at.Row1, at.Col1, v, f), cell);
}

void Sheet::Integer(std::string_view cell, std::int64_t v, lxw_format* f) { Number(cell, static_cast<double>(v), f); }

void Sheet::Merge(std::string_view range, lxw_format* f) {
  const Range r = RangeOf(range);
  Note(worksheet_merge_range(ws_, r.Row1, r.Col1, r.Row2, r.Col2, "", f), range);
}

void Sheet::Note(lxw_error err, std::string_view cell) {
  if (err == LXW_NO_ERROR || failure_ == nullptr || !failure_->empty()) return;
  *failure_ = std::string(cell) + ": " +
              (err == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED ? std::string(text::kCellTooLong) : lxw_strerror(err));
}

util::Result<std::unique_ptr<Workbook>> Workbook::Create() {
  std::error_code ec;
  std::string base = std::filesystem::temp_directory_path(ec).string();
  if (ec || base.empty()) base = "/tmp";
  std::string dir = base + "/kvarta-xlsx-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return util::Error(std::string(text::kNoTempFolder) + std::strerror(errno));
  const std::string file = dir + std::string(kFileName);
  lxw_workbook_options options{};
  options.tmpdir = dir.data();
  lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
  if (wb == nullptr) {
    std::filesystem::remove_all(dir, ec);
    return util::Error(std::string(text::kNoWorkbook));
  }
  return std::unique_ptr<Workbook>(new Workbook(std::move(dir), wb));
}

Workbook::~Workbook() {
  if (wb_ != nullptr) lxw_workbook_free(wb_);
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

util::Result<Sheet> Workbook::AddSheet(std::string_view name) {
  const std::string sheetName(name);
  lxw_worksheet* ws = wb_ == nullptr ? nullptr : workbook_add_worksheet(wb_, sheetName.c_str());
  if (ws == nullptr) return util::Error(std::string(text::kNoSheet) + sheetName);
  worksheet_activate(ws);
  // Printed on A4 upright, all columns on one page: a protocol is compared
  // page by page with its paper copy, and a sheet split across pages by
  // columns reads as two documents.
  constexpr uint8_t kPaperA4 = 9;
  worksheet_set_paper(ws, kPaperA4);
  worksheet_set_portrait(ws);
  worksheet_fit_to_pages(ws, 1, 0);
  return Sheet(ws, &failure_);
}

lxw_format* Workbook::AddFormat() { return workbook_add_format(wb_); }

util::Result<std::string> Workbook::Finish() {
  if (wb_ == nullptr) return util::Error(std::string(text::kNotRead));
  const lxw_error err = workbook_close(wb_);  // writes and frees, whatever the outcome
  wb_ = nullptr;
  if (err != LXW_NO_ERROR) return util::Error(std::string(text::kNotSaved) + std::to_string(static_cast<int>(err)));
  if (!failure_.empty()) return util::Error(std::string(text::kCellNotWritten) + failure_);
  std::ifstream in(dir_ + std::string(kFileName), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return util::Error(std::string(text::kNotRead));
  if (bytes.empty()) return util::Error(std::string(text::kNotRead));
  return bytes;
}

}  // namespace report
