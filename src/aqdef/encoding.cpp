#include "aqdef/encoding.h"

#include <array>
#include <cstdint>

#include "util/utf8.h"

namespace aqdef {

namespace {

// Code points of the bytes 0x80–0xBF in Windows-1251; 0xC0–0xFF are
// А…я (U+0410…U+044F) in order, below 0x80 ASCII.
constexpr std::array<uint16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string_view EncodingName(Encoding e) { return e == Encoding::Utf8 ? "UTF-8" : "Windows-1251"; }

DecodedText DecodeText(std::string_view bytes) {
  std::string_view body = bytes;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  if (util::ValidUtf8(body)) return {std::string(body), Encoding::Utf8};
  DecodedText out{std::string(), Encoding::Windows1251};
  out.Text.reserve(bytes.size() + bytes.size() / 2);
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out.Text += static_cast<char>(c);
    } else if (c < 0xC0) {
      AppendUtf8(out.Text, kHigh[c - 0x80]);
    } else {
      AppendUtf8(out.Text, 0x0410 + (c - 0xC0));
    }
  }
  return out;
}

}  // namespace aqdef
