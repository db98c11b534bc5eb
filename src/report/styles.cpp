#include "report/styles.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace report {

namespace {

struct StatusRow {
  std::string_view Code;
  std::string_view Label;
  Colors Palette;
};

constexpr std::array<StatusRow, 5> kStatuses{{
    {"", "БЕЗ ДОПУСКА", {0xE4E7EB, 0x1A1A1A}},  // no tolerance: not graded, neutral
    {"excellent", "ОТЛИЧНО", {0x1F7A45, 0xFFFFFF}},
    {"acceptable", "ПРИЕМЛЕМО", {0x6FB03A, 0x1A1A1A}},
    {"warning", "ВНИМАНИЕ", {0xE0982E, 0x1A1A1A}},
    {"critical", "КРИТИЧЕСКИЙ", {0xC0392B, 0xFFFFFF}},
}};

const StatusRow* FindStatus(std::string_view code) {
  for (const StatusRow& row : kStatuses)
    if (row.Code == code) return &row;
  return nullptr;
}

}  // namespace

lxw_format* MakeStyle(Workbook& wb, const StyleOptions& s) {
  lxw_format* f = wb.AddFormat();
  if (f == nullptr) return nullptr;
  if (s.Bold) format_set_bold(f);
  if (s.Size > 0) format_set_font_size(f, s.Size);
  if (s.Color != 0) format_set_font_color(f, s.Color);
  if (s.Fill != 0) {
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, s.Fill);
  }
  if (s.Align != LXW_ALIGN_NONE) format_set_align(f, s.Align);
  if (s.Valign != LXW_ALIGN_NONE) format_set_align(f, s.Valign);
  if (s.Wrap) format_set_text_wrap(f);
  if (s.NumFormat != nullptr) format_set_num_format(f, s.NumFormat);
  return f;
}

Styles RegisterStyles(Workbook& wb) {
  constexpr std::uint8_t kCentre = LXW_ALIGN_CENTER, kLeft = LXW_ALIGN_LEFT, kMiddle = LXW_ALIGN_VERTICAL_CENTER;
  Styles s{};
  s.Title = MakeStyle(wb, {.Bold = true, .Size = 15, .Align = kCentre, .Valign = kMiddle});
  s.Subtitle = MakeStyle(wb, {.Size = 11, .Color = 0x555555, .Align = kCentre});
  s.BlockH = MakeStyle(
      wb, {.Bold = true, .Size = 11, .Color = 0xFFFFFF, .Fill = 0x3A4150, .Align = kLeft, .Valign = kMiddle});
  s.Label = MakeStyle(wb, {.Color = 0x555555});
  s.Value = MakeStyle(wb, {.Bold = true});
  s.Num3 = MakeStyle(wb, {.Bold = true, .NumFormat = "0.000"});
  s.Num2 = MakeStyle(wb, {.Bold = true, .NumFormat = "0.00"});
  s.ColHead = MakeStyle(wb, {.Bold = true, .Size = 10, .Color = 0x3A4150, .Fill = 0xE8EAED, .Align = kCentre});
  s.Wrap = MakeStyle(wb, {.Align = kLeft, .Valign = LXW_ALIGN_VERTICAL_TOP, .Wrap = true});
  s.Warn = MakeStyle(wb, {.Bold = true, .Color = 0xC0392B});
  return s;
}

lxw_format* DecimalStyle(Workbook& wb, std::int64_t decimals, bool bold) {
  const auto d = static_cast<size_t>(std::clamp<std::int64_t>(decimals, 0, 10));
  const std::string format = d == 0 ? "0" : "0." + std::string(d, '0');
  return MakeStyle(wb, {.Bold = bold, .NumFormat = format.c_str()});  // the library copies the format text
}

std::string_view StatusRu(std::string_view status) {
  const StatusRow* row = FindStatus(status);
  return row != nullptr ? row->Label : std::string_view();
}

Colors StatusColors(std::string_view status) {
  const StatusRow* row = FindStatus(status);
  return row != nullptr ? row->Palette : Colors{};
}

lxw_format* StatusStyle(Workbook& wb, std::string_view status) {
  const Colors c = StatusColors(status);
  return MakeStyle(wb, {.Bold = true,
                        .Size = 12,
                        .Color = c.Text,
                        .Fill = c.Fill,
                        .Align = LXW_ALIGN_CENTER,
                        .Valign = LXW_ALIGN_VERTICAL_CENTER});
}

}  // namespace report
