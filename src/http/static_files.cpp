#include "http/static_files.h"

#include <cstdint>
#include <optional>
#include <set>

#include "util/format.h"

namespace http {

namespace {

std::string EtagOf(std::string_view data) {
  uint64_t h = 1469598103934665603ULL;  // FNV-1a 64
  for (unsigned char c : data) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "\"%016llx-%zx\"", static_cast<unsigned long long>(h), data.size());
  return buf;
}

// Whether any entity tag of an If-None-Match / If-Match list matches.
bool EtagListMatches(std::string_view list, const std::string& etag, bool weakCompare) {
  std::string_view rest = list;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view tag = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    while (!tag.empty() && tag.front() == ' ') tag.remove_prefix(1);
    while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
    if (tag == "*") return true;
    if (tag.starts_with("W/")) {
      if (!weakCompare) continue;
      tag.remove_prefix(2);
    }
    if (tag == etag) return true;
  }
  return false;
}

struct Range {
  uint64_t Start, Length;
};

// Parses "bytes=a-b" for a file of the given size. nullopt: unsatisfiable or
// malformed; an empty vector: ignore the header (several ranges).
std::optional<std::vector<Range>> ParseRange(std::string_view h, uint64_t size) {
  if (!h.starts_with("bytes=")) return std::nullopt;
  h.remove_prefix(6);
  if (h.find(',') != std::string_view::npos) return std::vector<Range>{};
  size_t dash = h.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto num = [](std::string_view s) -> std::optional<uint64_t> {
    if (s.empty() || s.size() > 19) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    return v;
  };
  std::string_view a = h.substr(0, dash), b = h.substr(dash + 1);
  if (a.empty()) {  // suffix: the last b bytes
    auto n = num(b);
    if (!n || *n == 0 || size == 0) return std::nullopt;
    uint64_t len = std::min(*n, size);
    return std::vector<Range>{{size - len, len}};
  }
  auto start = num(a);
  if (!start || *start >= size) return std::nullopt;
  uint64_t end = size - 1;
  if (!b.empty()) {
    auto e = num(b);
    if (!e || *e < *start) return std::nullopt;
    end = std::min(*e, size - 1);
  }
  return std::vector<Range>{{*start, end - *start + 1}};
}

}  // namespace

FileTree::FileTree(util::EmbeddedFiles files) {
  for (const util::EmbeddedFile& f : files) files_.emplace(std::string(f.Path), File{f.Data, EtagOf(f.Data)});
}

const FileTree::File* FileTree::Find(std::string_view name) const {
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}

bool FileTree::IsFolder(std::string_view name) const {
  if (name.empty()) return true;
  std::string prefix = std::string(name) + "/";
  auto it = files_.lower_bound(prefix);
  return it != files_.end() && it->first.starts_with(prefix);
}

std::vector<std::string> FileTree::List(std::string_view folder) const {
  std::string prefix = folder.empty() ? "" : std::string(folder) + "/";
  std::set<std::string> names;
  for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.starts_with(prefix); ++it) {
    std::string rest = it->first.substr(prefix.size());
    size_t slash = rest.find('/');
    names.insert(slash == std::string::npos ? rest : rest.substr(0, slash + 1));
  }
  return {names.begin(), names.end()};
}

std::string ContentTypeFor(std::string_view name) {
  static const std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".xml", "text/xml; charset=utf-8"},
      {".pdf", "application/pdf"},
      {".webmanifest", "application/manifest+json"},
  };
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string ext;
    for (char c : name.substr(dot)) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [e, t] : types)
      if (e == ext) return std::string(t);
  }
  return "application/octet-stream";
}

void ServeFile(ResponseWriter& w, const Request& r, std::string_view name, const FileTree::File& f) {
  const uint64_t size = f.Data.size();
  w.Header().Set("Accept-Ranges", "bytes");
  w.Header().Set("ETag", f.Etag);
  std::string ifMatch = r.HeaderFields.Get("If-Match");
  if (!ifMatch.empty() && !EtagListMatches(ifMatch, f.Etag, false)) {
    w.WriteHeader(412);
    return;
  }
  std::string ifNoneMatch = r.HeaderFields.Get("If-None-Match");
  if (!ifNoneMatch.empty() && EtagListMatches(ifNoneMatch, f.Etag, true)) {
    w.Header().Remove("Content-Type");
    w.WriteHeader(304);
    return;
  }
  w.Header().Set("Content-Type", ContentTypeFor(name));

  std::string range = r.HeaderFields.Get("Range");
  std::string ifRange = r.HeaderFields.Get("If-Range");
  if (!range.empty() && (ifRange.empty() || ifRange == f.Etag)) {
    auto ranges = ParseRange(range, size);
    if (!ranges) {
      w.Header().Set("Content-Range", "bytes */" + std::to_string(size));
      w.Header().Set("Content-Type", "text/plain; charset=utf-8");
      w.WriteHeader(416);
      w.Write("invalid range: failed to overlap\n");
      return;
    }
    if (ranges->size() == 1) {
      const Range& g = ranges->front();
      w.Header().Set("Content-Range", "bytes " + std::to_string(g.Start) + "-" +
                                          std::to_string(g.Start + g.Length - 1) + "/" + std::to_string(size));
      w.WriteHeader(206);
      w.Write(f.Data.substr(g.Start, g.Length));
      return;
    }
  }
  w.WriteHeader(200);
  w.Write(f.Data);
}

void ServeTreeEntry(ResponseWriter& w, const Request& r, const FileTree& tree, std::string_view name) {
  if (const FileTree::File* f = tree.Find(name)) {
    ServeFile(w, r, name, *f);
    return;
  }
  std::string body = "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n";
  for (const std::string& entry : tree.List(name)) {
    std::string href = "/";
    if (!name.empty()) {
      href.append(name);
      href.push_back('/');
    }
    href.append(entry);
    body += "<a href=\"" + HtmlEscape(href) + "\">" + HtmlEscape(entry) + "</a>\n";
  }
  body += "</pre>\n";
  w.Header().Set("Content-Type", "text/html; charset=utf-8");
  w.WriteHeader(200);
  w.Write(body);
}

}  // namespace http
