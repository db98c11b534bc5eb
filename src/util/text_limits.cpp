#include "util/text_limits.h"

#include <cstdint>

#include "util/format.h"
#include "util/utf8.h"

namespace util {

Status CheckLength(std::string_view text, const TextLimit& limit) {
  if (Utf8Length(text) <= limit.Chars) return {};
  return Error(Format("%s длиннее %d символов", limit.What, limit.Chars));
}

namespace {

// Characters that must not reach a stored name: C0 and C1 controls, DEL,
// and the marks, embeddings, overrides and isolates that reorder text.
bool Dropped(uint32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
  if (cp == 0x061C || cp == 0x200E || cp == 0x200F) return true;
  if (cp >= 0x202A && cp <= 0x202E) return true;
  return cp >= 0x2066 && cp <= 0x2069;
}

}  // namespace

std::string CleanHeaderText(std::string_view text, size_t maxChars) {
  const std::string valid = ToValidUtf8(text);
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < valid.size() && chars < maxChars;) {
    const auto lead = static_cast<unsigned char>(valid[i]);
    const size_t len = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    uint32_t cp = len == 1 ? lead : lead & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    if (!Dropped(cp)) {
      out.append(valid, i, len);
      ++chars;
    }
    i += len;
  }
  return out;
}

}  // namespace util
