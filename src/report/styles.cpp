#include "report/styles.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace report {

namespace {

struct StatusRow {
  std::string_view code;
  std::string_view label;
  Colors colors;
};

constexpr std::array<StatusRow, 4> kStatuses{{
    {"excellent", "ОТЛИЧНО", {0x1F7A45, 0xFFFFFF}},
    {"acceptable", "ПРИЕМЛЕМО", {0x6FB03A, 0x1A1A1A}},
    {"warning", "ВНИМАНИЕ", {0xE0982E, 0x1A1A1A}},
    {"critical", "КРИТИЧЕСКИЙ", {0xC0392B, 0xFFFFFF}},
}};

const StatusRow* findStatus(std::string_view code) {
  for (const StatusRow& row : kStatuses)
    if (row.code == code) return &row;
  return nullptr;
}

}  // namespace

lxw_format* makeStyle(Workbook& wb, const StyleOptions& s) {
  lxw_format* f = wb.addFormat();
  if (f == nullptr) return nullptr;
  if (s.bold) format_set_bold(f);
  if (s.size > 0) format_set_font_size(f, s.size);
  if (s.color != 0) format_set_font_color(f, s.color);
  if (s.fill != 0) {
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, s.fill);
  }
  if (s.align != LXW_ALIGN_NONE) format_set_align(f, s.align);
  if (s.valign != LXW_ALIGN_NONE) format_set_align(f, s.valign);
  if (s.wrap) format_set_text_wrap(f);
  if (s.numFormat != nullptr) format_set_num_format(f, s.numFormat);
  return f;
}

Styles registerStyles(Workbook& wb) {
  constexpr std::uint8_t kCentre = LXW_ALIGN_CENTER, kLeft = LXW_ALIGN_LEFT, kMiddle = LXW_ALIGN_VERTICAL_CENTER;
  Styles s{};
  s.title = makeStyle(wb, {.bold = true, .size = 15, .align = kCentre, .valign = kMiddle});
  s.subtitle = makeStyle(wb, {.size = 11, .color = 0x555555, .align = kCentre});
  s.blockH = makeStyle(
      wb, {.bold = true, .size = 11, .color = 0xFFFFFF, .fill = 0x3A4150, .align = kLeft, .valign = kMiddle});
  s.label = makeStyle(wb, {.color = 0x555555});
  s.value = makeStyle(wb, {.bold = true});
  s.num3 = makeStyle(wb, {.bold = true, .numFormat = "0.000"});
  s.num2 = makeStyle(wb, {.bold = true, .numFormat = "0.00"});
  s.colHead = makeStyle(wb, {.bold = true, .size = 10, .color = 0x3A4150, .fill = 0xE8EAED, .align = kCentre});
  s.wrap = makeStyle(wb, {.align = kLeft, .valign = LXW_ALIGN_VERTICAL_TOP, .wrap = true});
  s.warn = makeStyle(wb, {.bold = true, .color = 0xC0392B});
  return s;
}

lxw_format* DecimalStyle(Workbook& wb, std::int64_t decimals, bool bold) {
  const auto d = static_cast<size_t>(std::clamp<std::int64_t>(decimals, 0, 10));
  const std::string format = d == 0 ? "0" : "0." + std::string(d, '0');
  return makeStyle(wb, {.bold = bold, .numFormat = format.c_str()});  // the library copies the format text
}

std::string_view statusRu(std::string_view status) {
  const StatusRow* row = findStatus(status);
  return row != nullptr ? row->label : std::string_view();
}

Colors statusColors(std::string_view status) {
  const StatusRow* row = findStatus(status);
  return row != nullptr ? row->colors : Colors{};
}

lxw_format* statusStyle(Workbook& wb, std::string_view status) {
  const Colors c = statusColors(status);
  return makeStyle(wb, {.bold = true,
                        .size = 12,
                        .color = c.text,
                        .fill = c.fill,
                        .align = LXW_ALIGN_CENTER,
                        .valign = LXW_ALIGN_VERTICAL_CENTER});
}

}  // namespace report
