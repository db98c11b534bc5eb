#include "report/picture.h"

#include <cstring>

#include "report/texts.h"
#include "util/base64.h"

namespace report {

namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
// The largest side, in pixels, of a picture as stored or as shown.
constexpr double kMaxSide = 16384;

std::uint32_t BigEndian(std::string_view b, size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

}  // namespace

std::optional<std::string> DecodePNG(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.starts_with("data:")) {
    const auto comma = text.find(',');
    if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
  }
  auto bytes = util::Base64Decode(text);
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

std::optional<PNGSize> PngSize(std::string_view b) {
  if (!b.starts_with(kSignature)) return std::nullopt;
  size_t at = kSignature.size();
  PNGSize size;
  bool first = true;
  // Each chunk: length (4), type (4), data (length), CRC (4).
  while (at + 12 <= b.size()) {
    const std::uint32_t length = BigEndian(b, at);
    const std::string_view type = b.substr(at + 4, 4);
    if (length > b.size() - at - 12) return std::nullopt;
    if (first) {
      if (type != "IHDR" || length != 13) return std::nullopt;
      size.Width = BigEndian(b, at + 8);
      size.Height = BigEndian(b, at + 12);
      if (size.Width == 0 || size.Height == 0) return std::nullopt;
      first = false;
    }
    if (type == "pHYs" && length == 9 && b[at + 16] == 1) {  // unit: the metre
      const double x = BigEndian(b, at + 8) * 0.0254, y = BigEndian(b, at + 12) * 0.0254;
      if (x > 0) size.XDPI = x;
      if (y > 0) size.YDPI = y;
    }
    if (type == "IEND") return size;
    at += 12 + static_cast<size_t>(length);
  }
  return std::nullopt;
}

PicOpts PictureOptions(std::string_view bytes, double targetWidth) {
  PicOpts opts;
  if (auto size = PngSize(bytes); size && size->Width > 0) opts.Scale = targetWidth / size->Width;
  return opts;
}

std::string PlacePicture(Sheet& sheet, std::string_view cell, const std::string& bytes, const PicOpts& opts) {
  const auto size = PngSize(bytes);
  if (!size) return std::string(text::kPicNotPNG);
  if (size->Width > kMaxSide || size->Height > kMaxSide || size->Width * opts.Scale > kMaxSide ||
      size->Height * opts.Scale > kMaxSide)
    return std::string(text::kPicTooLarge);
  const std::string name(cell);
  lxw_image_options o{};
  o.x_offset = opts.OffsetX;
  o.y_offset = opts.OffsetY;
  o.x_scale = opts.Scale * size->XDPI / 96;
  o.y_scale = opts.Scale * size->YDPI / 96;
  const lxw_error err = worksheet_insert_image_buffer_opt(
      sheet.Raw(), lxw_name_to_row(name.c_str()), lxw_name_to_col(name.c_str()),
      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &o);
  if (err != LXW_NO_ERROR) return std::string(text::kPicWriter);
  return "";
}

}  // namespace report
