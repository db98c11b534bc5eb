#include "verification/strd_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "util/format.h"

namespace verification {

namespace {

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string> WordsOf(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool ReadNumber(const std::string& text, double& out) {
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(out);
}

util::Error BadLine(size_t index, std::string_view line) {
  return util::Error(util::Format("данные не прочитаны: строка %d «%s»", index + 1, line));
}

}  // namespace

util::Result<UnivariateSet> ReadUnivariate(std::string_view text) {
  UnivariateSet set;
  const std::vector<std::string_view> lines = LinesOf(text);
  bool inData = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> w = WordsOf(lines[i]);
    if (w.empty() || w[0].starts_with('#')) continue;
    if (inData) {
      double v = 0;
      if (w.size() != 1 || !ReadNumber(w[0], v)) return BadLine(i, lines[i]);
      set.Values.push_back(v);
    } else if (w[0] == "data" && w.size() == 1) {
      inData = true;
    } else if (w.size() == 2 && w[0] == "observations") {
      set.Observations = w[1];
    } else if (w.size() == 2 && w[0] == "mean") {
      set.Mean = w[1];
    } else if (w.size() == 2 && w[0] == "sd") {
      set.SD = w[1];
    }
  }
  if (!inData) return util::Error("данные не прочитаны: нет строки «data»");
  return set;
}

util::Result<AnovaSet> ReadAnova(std::string_view text) {
  AnovaSet set;
  const std::vector<std::string_view> lines = LinesOf(text);
  long first = 0, last = 0;
  for (std::string_view line : lines) {
    const std::vector<std::string> w = WordsOf(line);
    // "Data (lines 61 to 85)" in the header's file format.
    if (w.size() == 5 && w[0] == "Data" && w[1] == "(lines" && w[3] == "to" && w[4].ends_with(')')) {
      first = std::atol(w[2].c_str());
      last = std::atol(w[4].c_str());
    } else if (w.size() == 6 && w[0] == "Between") {
      set.DfBetween = w[2];
      set.SSBetween = w[3];
      set.MSBetween = w[4];
      set.F = w[5];
    } else if (w.size() == 5 && w[0] == "Within") {
      set.DfWithin = w[2];
      set.SSWithin = w[3];
      set.MSWithin = w[4];
    }
  }
  if (first < 1 || last < first || static_cast<size_t>(last) > lines.size())
    return util::Error("данные не прочитаны: в заголовке нет строк данных «Data (lines … to …)»");
  for (long k = first; k <= last; ++k) {
    const size_t i = static_cast<size_t>(k - 1);
    const std::vector<std::string> w = WordsOf(lines[i]);
    double group = 0, value = 0;
    if (w.size() != 2 || !ReadNumber(w[0], group) || !ReadNumber(w[1], value) || group != std::floor(group) ||
        group < 1 || group > 1000)
      return BadLine(i, lines[i]);
    const size_t g = static_cast<size_t>(group);
    if (set.Groups.size() < g) set.Groups.resize(g);
    set.Groups[g - 1].push_back(value);
  }
  for (size_t g = 0; g < set.Groups.size(); ++g) {
    if (set.Groups[g].empty()) return util::Error(util::Format("данные не прочитаны: в группе %d нет значений", g + 1));
  }
  return set;
}

}  // namespace verification
