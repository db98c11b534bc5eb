// The chart pictures the interface draws and posts with a workbook request:
// decoding, the PNG header and placement in a sheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/workbook.h"

namespace report {

// The bytes of a picture text: a data URL (only what follows its first comma
// is decoded) or bare standard Base64 with padding. Empty (no picture) for an
// empty text, a decoding error or an empty result. The bytes are not
// examined here.
std::optional<std::string> decodePNG(std::string_view text);

// Width and height of a PNG whose chunk list is whole: the signature, IHDR
// first with a width and a height of at least 1, every chunk inside the
// bytes, up to IEND. Empty for anything else. The resolution is that of a
// pHYs chunk in pixels per metre, else 96 dpi.
struct PNGSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double xDPI = 96;
  double yDPI = 96;
};
std::optional<PNGSize> pngSize(std::string_view bytes);

// Placement: the same scale on both axes (targetWidth ÷ the PNG's width, or
// 0.34 when the width is unknown), aspect locked, offset 4 px right and down
// from the anchor cell's corner. The writer shrinks a picture that declares
// more than 96 dpi by that ratio; the factors it is given make up for that,
// so the picture is shown `scale` times its pixel size.
struct PicOpts {
  double scale = 0.34;
  int offsetX = 4;
  int offsetY = 4;
};
PicOpts picOpts(std::string_view bytes, double targetWidth);

// Places the PNG at the cell with the options. Returns "" when placed, else
// why not in Russian: not a PNG, too large to place (over 16384 px on a side
// before or after scaling), or refused by the writer.
std::string placePicture(Sheet& sheet, std::string_view cell, const std::string& bytes, const PicOpts& opts);

}  // namespace report
