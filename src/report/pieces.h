// Layout pieces shared by the protocol workbooks: section headings, the void
// banner, wrapped-text rows, signature rows and index cells.
#pragma once

#include <string>
#include <string_view>

#include "report/meta.h"
#include "report/styles.h"
#include "report/workbook.h"

namespace report {

// Merges A<row> to the last column, writes the text into A<row> with blockH
// (on that cell only) and sets the row height to 20.
void SectionHeading(Sheet& sheet, int row, std::string_view lastCol, std::string_view text, lxw_format* blockH);

// Nothing for a protocol in force; for a voided one, the banner style (bold
// white on C0392B, centre, middle, wrapped) over A3 to the last column,
// merged, with the notice in A3 and row 3 at 24 points.
void WriteVoidBanner(Workbook& wb, Sheet& sheet, const Meta& meta, std::string_view lastCol);

// The audit anchor line (Meta::AnchorLine) across the row; nothing without
// an anchor.
void WriteAnchorLine(Sheet& sheet, int row, std::string_view lastCol, const Meta& meta, lxw_format* style);

// The height of a wrapped-text row of `text` in `width` characters: per line
// ⌊0.92·width⌋ (at least 20) code points, lines rounded up plus a quarter
// more for word breaks, at least 1; 15 points a line + 6, at most 409.
double SpcWrapHeight(std::string_view text, int width);

// Merges A<row> to the last column with the style on the whole range, writes
// the text into A<row> and sets the height by spcWrapHeight.
void SpcWrapText(Sheet& sheet, int row, std::string_view lastCol, std::string_view text, lxw_format* style, int width);

// The configured titles of the signature rows, as the caller read them.
struct Signatures {
  std::string AuthorRole;
  std::string CheckerRole;
  std::string CheckerName;
};

// The two signature rows from `row`: "Исследование провёл:" / authorRole /
// "______________ / " + author (the blank line instead of a blank name),
// then "Проверил:" / checkerRole / the checker's name alike. A<r> takes
// `label`, the merged B:C and D:last ranges `value`. Returns row + 2.
int SpcSignRows(Sheet& sheet, int row, std::string_view lastCol, std::string_view author, const Signatures& signs,
                lxw_format* label, lxw_format* value);

// v as a number in the style, or "—" unstyled when NaN or ±Inf.
void SetIndex(Sheet& sheet, std::string_view cell, double v, lxw_format* style);

}  // namespace report
