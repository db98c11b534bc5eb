#include "verification/manifest.h"

#include <sstream>
#include <vector>

#include "util/format.h"

namespace verification {

namespace {

bool IsSha256(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

util::Error Damaged(std::string_view why) { return util::Error(util::Format("манифест сборки повреждён: %s", why)); }

}  // namespace

util::Result<Manifest> ParseManifest(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line) || line != "kvarta-manifest 1") return Damaged("нет строки «kvarta-manifest 1»");
  Manifest m;
  for (int n = 2; std::getline(in, line); ++n) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    std::optional<std::string>* slot = nullptr;
    size_t want = 3;
    if (w[0] == "program") {
      slot = &m.Program;
    } else if (w[0] == "window") {
      slot = &m.Window;
    } else if (w[0] == "interface") {
      slot = &m.Interface;
      want = 2;
    }
    if (slot == nullptr || w.size() != want || !IsSha256(w[1])) return Damaged(util::Format("строка %d «%s»", n, line));
    if (slot->has_value()) return Damaged(util::Format("строка %d повторяет «%s»", n, w[0]));
    *slot = w[1];
  }
  return m;
}

}  // namespace verification
