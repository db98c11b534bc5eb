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
std::optional<std::string> DecodePNG(std::string_view text);

// Width and height of a PNG whose chunk list is whole: the signature, IHDR
// first with a width and a height of at least 1, every chunk inside the
// bytes, up to IEND. Empty for anything else. The resolution is that of a
// pHYs chunk in pixels per metre, else 96 dpi.
struct PNGSize {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  double XDPI = 96;
  double YDPI = 96;
};
std::optional<PNGSize> PngSize(std::string_view bytes);

// Placement: the same scale on both axes (targetWidth ÷ the PNG's width, or
// 0.34 when the width is unknown), aspect locked, offset 4 px right and down
// from the anchor cell's corner. The writer shrinks a picture that declares
// more than 96 dpi by that ratio; the factors it is given make up for that,
// so the picture is shown `scale` times its pixel size.
struct PicOpts {
  double Scale = 0.34;
  int OffsetX = 4;
  int OffsetY = 4;
};
PicOpts PictureOptions(std::string_view bytes, double targetWidth);

// Places the PNG at the cell with the options. Returns "" when placed, else
// why not in Russian: not a PNG, too large to place (over 16384 px on a side
// before or after scaling), or refused by the writer.
std::string PlacePicture(Sheet& sheet, std::string_view cell, const std::string& bytes, const PicOpts& opts);

}  // namespace report
