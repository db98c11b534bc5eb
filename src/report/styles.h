// The named cell styles of the protocol workbooks and the status tables.
// Every workbook registers its own set at the start of its build.
#pragma once

#include <cstdint>
#include <string_view>

#include "report/workbook.h"

namespace report {

// One style's definition; zero members are not set (a font without a size
// uses the workbook's default, no colour means the default black).
struct StyleOptions {
  bool Bold = false;
  double Size = 0;
  std::uint32_t Color = 0;  // RGB, e.g. 0x555555
  std::uint32_t Fill = 0;   // solid pattern fill, RGB
  std::uint8_t Align = LXW_ALIGN_NONE;
  std::uint8_t Valign = LXW_ALIGN_NONE;
  bool Wrap = false;
  const char* NumFormat = nullptr;
};

lxw_format* MakeStyle(Workbook& wb, const StyleOptions& options);

// The shared styles: title, subtitle, blockH, label, value, num3, num2,
// colHead, wrap and warn.
struct Styles {
  lxw_format* Title;
  lxw_format* Subtitle;
  lxw_format* BlockH;
  lxw_format* Label;
  lxw_format* Value;
  lxw_format* Num3;
  lxw_format* Num2;
  lxw_format* ColHead;
  lxw_format* Wrap;
  lxw_format* Warn;
};

Styles RegisterStyles(Workbook& wb);

// A number style with a fixed number of decimals (held to 0…10): "0",
// "0.00" and so on; bold for the protocol's figures.
lxw_format* DecimalStyle(Workbook& wb, std::int64_t decimals, bool bold);

// Fill and text colour of a status or verdict (RGB).
struct Colors {
  std::uint32_t Fill = 0;
  std::uint32_t Text = 0;
};

// statusRu: "excellent" → "ОТЛИЧНО", "acceptable" → "ПРИЕМЛЕМО", "warning" →
// "ВНИМАНИЕ", "critical" → "КРИТИЧЕСКИЙ", "" (no tolerance, not graded) →
// "БЕЗ ДОПУСКА" in neutral grey; "" for another code.
std::string_view StatusRu(std::string_view status);
// statusColors; no colours for another code.
Colors StatusColors(std::string_view status);

// Bold, size 12, the status text colour on its solid fill, centre, middle.
lxw_format* StatusStyle(Workbook& wb, std::string_view status);

}  // namespace report
