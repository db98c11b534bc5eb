// One workbook being built, over libxlsxwriter, with the sticky-error rule of
// the protocol builders: a text over the 32,767 characters a cell holds is
// cut and ends in "…"; a cell or merge write that still fails is remembered
// (the first one) and fails finish(), so that a workbook never goes out with
// a cell silently missing; column-width and row-height writes that fail are
// ignored (only the layout suffers). Creating the sheet and serialising the
// workbook fail the build as well.
//
// The library writes only to files: each workbook gets a private folder
// (mkdtemp, mode 0700) for its file and the library's own temporary files;
// the folder is removed and the library's workbook released by the
// destructor on every way out, finished or not.
#pragma once

#include <xlsxwriter.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "util/error.h"

namespace report {

// A cell as the layout tables name it: "A5". Rows count from 1.
std::string CellAt(int column, int row);  // column 1 → "A", 12 → "L"
std::string ColumnName(int column);

class Sheet {
 public:
  // `failure` receives the first failed write ("A5: <cause>"); it belongs to
  // the workbook, which outlives its sheets.
  Sheet(lxw_worksheet* ws, std::string* failure) : ws_(ws), failure_(failure) {}

  void ColumnWidth(std::string_view column, double width);    // "A"
  void ColumnWidths(std::string_view columns, double width);  // "B:J"
  void RowHeight(int row, double points);
  void Text(std::string_view cell, std::string_view s, lxw_format* f = nullptr);
  // A real; NaN or ±Inf (which a spreadsheet cannot hold as a number) is
  // written as the text "—" without a style.
  void Number(std::string_view cell, double v, lxw_format* f = nullptr);
  void Integer(std::string_view cell, std::int64_t v, lxw_format* f = nullptr);
  // Merges the range ("A1:H1"); the style, when given, goes on every cell of
  // it. Write the text into the first cell afterwards.
  void Merge(std::string_view range, lxw_format* f = nullptr);
  lxw_worksheet* Raw() const { return ws_; }

 private:
  void Note(lxw_error err, std::string_view cell);

  lxw_worksheet* ws_;
  std::string* failure_;
};

class Workbook {
 public:
  // A workbook with its private folder, or the error of making either.
  static util::Result<std::unique_ptr<Workbook>> Create();
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // The one sheet of the workbook, active, printed on A4 upright with all
  // its columns on one page wide. Fails with "отчёт: не удалось
  // создать лист " + name.
  util::Result<Sheet> AddSheet(std::string_view name);
  // A new empty style (never null for a live workbook).
  lxw_format* AddFormat();
  // Writes the file and returns its bytes; the workbook is released either
  // way and cannot be used afterwards. A failed cell write of any sheet:
  // "отчёт: не удалось записать ячейку A5: <cause>".
  util::Result<std::string> Finish();

 private:
  Workbook(std::string dir, lxw_workbook* wb) : dir_(std::move(dir)), wb_(wb) {}

  std::string dir_;
  lxw_workbook* wb_;
  std::string failure_;  // the first failed cell write, "" when none
};

}  // namespace report
