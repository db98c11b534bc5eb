#include "http/router.h"

namespace http {

namespace {

std::vector<std::string_view> splitSegments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t i = 1;  // paths begin with '/'
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    out.push_back(path.substr(i, slash - i));
    i = slash + 1;
  }
  return out;
}

bool isWildcard(const std::string& seg) { return seg.size() >= 2 && seg.front() == '{' && seg.back() == '}'; }

// A path's plain characters in a URL: unreserved, sub-delimiters, ':', '@'
// and '/'. Every other byte is percent-encoded.
bool plainInPath(unsigned char c) {
  static const std::string_view kPlain = "-._~!$&'()*+,;=:@/";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kPlain.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string redirectLocation(std::string_view cleanPath, std::string_view rawQuery) {
  // "//host" and "/\host" are read by browsers as another host.
  size_t lead = cleanPath.find_first_not_of("/\\");
  std::string_view rest = lead == std::string_view::npos ? std::string_view() : cleanPath.substr(lead);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "/";
  for (unsigned char c : rest) {
    if (plainInPath(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (!rawQuery.empty()) {
    out += '?';
    out += rawQuery;
  }
  return out;
}

std::string cleanPath(std::string_view p) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < p.size()) {
    size_t slash = p.find('/', i);
    if (slash == std::string_view::npos) slash = p.size();
    std::string_view seg = p.substr(i, slash - i);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    i = slash + 1;
  }
  std::string out;
  for (std::string_view seg : parts) {
    out += '/';
    out += seg;
  }
  if (out.empty()) return "/";
  bool trailing = p.size() > 1 && (p.back() == '/' || p.ends_with("/.") || p.ends_with("/.."));
  if (trailing) out += '/';
  return out;
}

void Router::handle(std::string_view pattern, Handler h) {
  Route r;
  size_t space = pattern.find(' ');
  std::string_view path = pattern;
  if (space != std::string_view::npos) {
    r.method = std::string(pattern.substr(0, space));
    path = pattern.substr(space + 1);
  }
  if (path.size() > 1 && path.back() == '/') {
    r.subtree = true;
    path.remove_suffix(1);
  } else if (path == "/") {
    r.subtree = true;
    path = "";
  }
  if (!path.empty())
    for (std::string_view seg : splitSegments(path)) r.segments.emplace_back(seg);
  r.handler = std::move(h);
  routes_.push_back(std::move(r));
}

bool Router::matches(const Route& route, const std::vector<std::string_view>& segs, bool trailingSlash,
                     std::string_view method) {
  if (!route.method.empty() && route.method != method && !(route.method == "GET" && method == "HEAD")) return false;
  if (route.subtree) {
    // The path must lie below the prefix: more segments, or the prefix itself
    // with its trailing slash.
    if (segs.size() < route.segments.size()) return false;
    if (segs.size() == route.segments.size() && !trailingSlash && !route.segments.empty()) return false;
  } else if (segs.size() != route.segments.size() || trailingSlash) {
    return false;
  }
  for (size_t i = 0; i < route.segments.size(); ++i) {
    if (isWildcard(route.segments[i])) {
      if (segs[i].empty()) return false;
    } else if (route.segments[i] != segs[i]) {
      return false;
    }
  }
  return true;
}

bool Router::moreSpecific(const Route& a, const Route& b) {
  if (a.subtree != b.subtree) return !a.subtree;
  if (a.subtree && a.segments.size() != b.segments.size()) return a.segments.size() > b.segments.size();
  for (size_t i = 0; i < a.segments.size() && i < b.segments.size(); ++i) {
    bool wa = isWildcard(a.segments[i]), wb = isWildcard(b.segments[i]);
    if (wa != wb) return !wa;
  }
  return !a.method.empty() && b.method.empty();
}

void Router::serve(ResponseWriter& w, Request& r) const {
  if (r.path.empty() || r.path[0] != '/') r.path = "/" + r.path;
  std::string clean = cleanPath(r.path);
  if (clean != r.path && r.method != "CONNECT") {
    std::string location = redirectLocation(clean, r.rawQuery);
    w.header().set("Location", location);
    w.header().set("Content-Type", "text/html; charset=utf-8");
    w.writeHeader(301);
    w.write("<a href=\"" + htmlEscape(location) + "\">Moved Permanently</a>.\n");
    return;
  }
  bool trailing = r.path.size() > 1 && r.path.back() == '/';
  std::string_view trimmed = r.path;
  if (trailing) trimmed.remove_suffix(1);
  std::vector<std::string_view> segs = trimmed == "/" ? std::vector<std::string_view>{} : splitSegments(trimmed);

  const Route* best = nullptr;
  for (const Route& route : routes_)
    if (matches(route, segs, trailing, r.method) && (best == nullptr || moreSpecific(route, *best))) best = &route;
  if (best == nullptr) {
    w.header().set("Content-Type", "text/plain; charset=utf-8");
    w.header().set("X-Content-Type-Options", "nosniff");
    w.writeHeader(404);
    w.write("404 page not found\n");
    return;
  }
  r.pathValues.clear();
  for (size_t i = 0; i < best->segments.size(); ++i)
    if (isWildcard(best->segments[i]))
      r.pathValues[best->segments[i].substr(1, best->segments[i].size() - 2)] = std::string(segs[i]);
  best->handler(w, r);
}

Handler Router::handler() const {
  return [this](ResponseWriter& w, Request& r) { serve(w, r); };
}

}  // namespace http
