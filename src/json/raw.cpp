#include "json/raw.h"

#include <nlohmann/json.hpp>

namespace json {

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipSpace(std::string_view t, size_t i) {
  while (i < t.size() && space(t[i])) ++i;
  return i;
}

// t[i] is the opening quote; returns the index past the closing one.
size_t skipString(std::string_view t, size_t i) {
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
size_t skipValue(std::string_view t, size_t i) {
  if (i >= t.size()) return i;
  if (t[i] == '"') return skipString(t, i);
  if (t[i] == '{' || t[i] == '[') {
    int depth = 0;
    while (i < t.size()) {
      const char c = t[i];
      if (c == '"') {
        i = skipString(t, i);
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
  while (i < t.size() && !space(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
  return i;
}

}  // namespace

std::vector<std::pair<std::string, std::string_view>> rawMembers(std::string_view text) {
  std::vector<std::pair<std::string, std::string_view>> out;
  size_t i = skipSpace(text, 0);
  if (i >= text.size() || text[i] != '{') return out;
  i = skipSpace(text, i + 1);
  while (i < text.size() && text[i] == '"') {
    const size_t nameEnd = skipString(text, i);
    // The name with its escapes resolved.
    auto name = nlohmann::json::parse(text.substr(i, nameEnd - i), nullptr, false);
    i = skipSpace(text, nameEnd);
    if (i >= text.size() || text[i] != ':' || !name.is_string()) return {};
    const size_t start = skipSpace(text, i + 1);
    const size_t end = skipValue(text, start);
    out.emplace_back(name.get<std::string>(), text.substr(start, end - start));
    i = skipSpace(text, end);
    if (i < text.size() && text[i] == ',') i = skipSpace(text, i + 1);
  }
  return out;
}

std::string_view rawMember(std::string_view text, std::string_view name) {
  std::string_view found;
  for (const auto& [n, value] : rawMembers(text))
    if (n == name) found = value;
  return found;
}

std::string compact(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '"') {
      const size_t end = skipString(text, i);
      out.append(text.substr(i, end - i));
      i = end;
    } else {
      if (!space(text[i])) out.push_back(text[i]);
      ++i;
    }
  }
  return out;
}

}  // namespace json
