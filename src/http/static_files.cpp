#include "http/static_files.h"

#include <cstdint>
#include <optional>
#include <set>

#include "util/format.h"

namespace http {

namespace {

std::string etagOf(std::string_view data) {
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
bool etagListMatches(std::string_view list, const std::string& etag, bool weakCompare) {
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
  uint64_t start, length;
};

// Parses "bytes=a-b" for a file of the given size. nullopt: unsatisfiable or
// malformed; an empty vector: ignore the header (several ranges).
std::optional<std::vector<Range>> parseRange(std::string_view h, uint64_t size) {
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
  for (const util::EmbeddedFile& f : files) files_.emplace(std::string(f.path), File{f.data, etagOf(f.data)});
}

const FileTree::File* FileTree::file(std::string_view name) const {
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}

bool FileTree::isFolder(std::string_view name) const {
  if (name.empty()) return true;
  std::string prefix = std::string(name) + "/";
  auto it = files_.lower_bound(prefix);
  return it != files_.end() && it->first.starts_with(prefix);
}

std::vector<std::string> FileTree::list(std::string_view folder) const {
  std::string prefix = folder.empty() ? "" : std::string(folder) + "/";
  std::set<std::string> names;
  for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.starts_with(prefix); ++it) {
    std::string rest = it->first.substr(prefix.size());
    size_t slash = rest.find('/');
    names.insert(slash == std::string::npos ? rest : rest.substr(0, slash + 1));
  }
  return {names.begin(), names.end()};
}

std::string contentTypeFor(std::string_view name) {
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

void serveFile(ResponseWriter& w, const Request& r, std::string_view name, const FileTree::File& f) {
  const uint64_t size = f.data.size();
  w.header().set("Accept-Ranges", "bytes");
  w.header().set("ETag", f.etag);
  std::string ifMatch = r.headers.get("If-Match");
  if (!ifMatch.empty() && !etagListMatches(ifMatch, f.etag, false)) {
    w.writeHeader(412);
    return;
  }
  std::string ifNoneMatch = r.headers.get("If-None-Match");
  if (!ifNoneMatch.empty() && etagListMatches(ifNoneMatch, f.etag, true)) {
    w.header().remove("Content-Type");
    w.writeHeader(304);
    return;
  }
  w.header().set("Content-Type", contentTypeFor(name));

  std::string range = r.headers.get("Range");
  std::string ifRange = r.headers.get("If-Range");
  if (!range.empty() && (ifRange.empty() || ifRange == f.etag)) {
    auto ranges = parseRange(range, size);
    if (!ranges) {
      w.header().set("Content-Range", "bytes */" + std::to_string(size));
      w.header().set("Content-Type", "text/plain; charset=utf-8");
      w.writeHeader(416);
      w.write("invalid range: failed to overlap\n");
      return;
    }
    if (ranges->size() == 1) {
      const Range& g = ranges->front();
      w.header().set("Content-Range", "bytes " + std::to_string(g.start) + "-" +
                                          std::to_string(g.start + g.length - 1) + "/" + std::to_string(size));
      w.writeHeader(206);
      w.write(f.data.substr(g.start, g.length));
      return;
    }
  }
  w.writeHeader(200);
  w.write(f.data);
}

void serveTreeEntry(ResponseWriter& w, const Request& r, const FileTree& tree, std::string_view name) {
  if (const FileTree::File* f = tree.file(name)) {
    serveFile(w, r, name, *f);
    return;
  }
  std::string body = "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n";
  for (const std::string& entry : tree.list(name)) {
    std::string href = "/";
    if (!name.empty()) {
      href.append(name);
      href.push_back('/');
    }
    href.append(entry);
    body += "<a href=\"" + htmlEscape(href) + "\">" + htmlEscape(entry) + "</a>\n";
  }
  body += "</pre>\n";
  w.header().set("Content-Type", "text/html; charset=utf-8");
  w.writeHeader(200);
  w.write(body);
}

}  // namespace http
