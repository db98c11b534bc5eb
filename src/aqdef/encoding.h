// The text encodings of measuring-machine files.
#pragma once

#include <string>
#include <string_view>

namespace aqdef {

// How the bytes of a file were read.
enum class Encoding { Utf8, Windows1251 };

// "UTF-8" or "Windows-1251", as the preview names it.
std::string_view EncodingName(Encoding e);

struct DecodedText {
  std::string Text;  // UTF-8, without a byte order mark
  Encoding Used = Encoding::Utf8;
};

// Files come from Russian Windows programs in Windows-1251 or, from newer
// ones, in UTF-8. Well-formed UTF-8 (a leading byte order mark dropped) is
// taken as UTF-8: a Windows-1251 text of Cyrillic letters is almost never
// well-formed UTF-8, because its capital letters (0xC0–0xDF) would each need
// a continuation byte (0x80–0xBF, mostly punctuation and rare letters) to
// follow. Anything else is read as Windows-1251; its one unassigned byte
// (0x98) becomes U+FFFD.
DecodedText DecodeText(std::string_view bytes);

}  // namespace aqdef
