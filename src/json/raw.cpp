#include "json/raw.h"

#include <nlohmann/json.hpp>

namespace json {

namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t SkipSpace(std::string_view t, size_t i) {
  while (i < t.size() && Space(t[i])) ++i;
  return i;
}

// t[i] is the opening quote; returns the index past the closing one.
size_t SkipString(std::string_view t, size_t i) {
  for (++i; i < t.size(); ++i) {
    if (t[i] == '\\') {
      ++i;
    } else if (t[i] == '"') {
      return i + 1;
    }
  }
  return t.size();
}

// The index past the value that starts at t[i].
size_t SkipValue(std::string_view t, size_t i) {
  if (i >= t.size()) return i;
  if (t[i] == '"') return SkipString(t, i);
  if (t[i] == '{' || t[i] == '[') {
    int depth = 0;
    while (i < t.size()) {
      const char c = t[i];
      if (c == '"') {
        i = SkipString(t, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') {
        if (--depth == 0) return i + 1;
      }
      ++i;
    }
    return i;
  }
  while (i < t.size() && !Space(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
  return i;
}

}  // namespace

std::vector<std::pair<std::string, std::string_view>> RawMembers(std::string_view text) {
  std::vector<std::pair<std::string, std::string_view>> out;
  size_t i = SkipSpace(text, 0);
  if (i >= text.size() || text[i] != '{') return out;
  i = SkipSpace(text, i + 1);
  while (i < text.size() && text[i] == '"') {
    const size_t nameEnd = SkipString(text, i);
    // The name with its escapes resolved.
    auto name = nlohmann::json::parse(text.substr(i, nameEnd - i), nullptr, false);
    i = SkipSpace(text, nameEnd);
    if (i >= text.size() || text[i] != ':' || !name.is_string()) return {};
    const size_t start = SkipSpace(text, i + 1);
    const size_t end = SkipValue(text, start);
    out.emplace_back(name.get<std::string>(), text.substr(start, end - start));
    i = SkipSpace(text, end);
    if (i < text.size() && text[i] == ',') i = SkipSpace(text, i + 1);
  }
  return out;
}

std::string_view RawMember(std::string_view text, std::string_view name) {
  std::string_view found;
  for (const auto& [n, value] : RawMembers(text))
    if (n == name) found = value;
  return found;
}

std::string Compact(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '"') {
      const size_t end = SkipString(text, i);
      out.append(text.substr(i, end - i));
      i = end;
    } else {
      if (!Space(text[i])) out.push_back(text[i]);
      ++i;
    }
  }
  return out;
}

}  // namespace json
