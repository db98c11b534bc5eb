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
  bool bold = false;
  double size = 0;
  std::uint32_t color = 0;  // RGB, e.g. 0x555555
  std::uint32_t fill = 0;   // solid pattern fill, RGB
  std::uint8_t align = LXW_ALIGN_NONE;
  std::uint8_t valign = LXW_ALIGN_NONE;
  bool wrap = false;
  const char* numFormat = nullptr;
};

lxw_format* makeStyle(Workbook& wb, const StyleOptions& options);

// The shared styles: title, subtitle, blockH, label, value, num3, num2,
// colHead, wrap and warn.
struct Styles {
  lxw_format* title;
  lxw_format* subtitle;
  lxw_format* blockH;
  lxw_format* label;
  lxw_format* value;
  lxw_format* num3;
  lxw_format* num2;
  lxw_format* colHead;
  lxw_format* wrap;
  lxw_format* warn;
};

Styles registerStyles(Workbook& wb);

// A number style with a fixed number of decimals (held to 0…10): "0",
// "0.00" and so on; bold for the protocol's figures.
lxw_format* DecimalStyle(Workbook& wb, std::int64_t decimals, bool bold);

// Fill and text colour of a status or verdict (RGB).
struct Colors {
  std::uint32_t fill = 0;
  std::uint32_t text = 0;
};

// statusRu: "excellent" → "ОТЛИЧНО", "acceptable" → "ПРИЕМЛЕМО", "warning" →
// "ВНИМАНИЕ", "critical" → "КРИТИЧЕСКИЙ"; "" for another code.
std::string_view statusRu(std::string_view status);
// statusColors; no colours for another code.
Colors statusColors(std::string_view status);

// Bold, size 12, the status text colour on its solid fill, centre, middle.
lxw_format* statusStyle(Workbook& wb, std::string_view status);

}  // namespace report
