#include "http/router.h"

#include <algorithm>
#include <cstdlib>

#include "util/log.h"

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

using Pattern = RouteTable::Pattern;

bool servesMethod(const Pattern& p, std::string_view method) {
  return p.method.empty() || p.method == method || (p.method == "GET" && method == "HEAD");
}

bool matchesPath(const Pattern& p, const std::vector<std::string_view>& segs, bool trailingSlash) {
  if (p.subtree) {
    // The path must lie below the prefix: more segments, or the prefix itself
    // with its trailing slash.
    if (segs.size() < p.segments.size()) return false;
    if (segs.size() == p.segments.size() && !trailingSlash && !p.segments.empty()) return false;
  } else if (segs.size() != p.segments.size() || trailingSlash) {
    return false;
  }
  for (size_t i = 0; i < p.segments.size(); ++i) {
    if (isWildcard(p.segments[i])) {
      if (segs[i].empty()) return false;
    } else if (p.segments[i] != segs[i]) {
      return false;
    }
  }
  return true;
}

// -1 when a's path is more specific than b's, 1 when less, 0 when equal.
int comparePaths(const Pattern& a, const Pattern& b) {
  if (a.subtree != b.subtree) return a.subtree ? 1 : -1;
  if (a.subtree && a.segments.size() != b.segments.size()) return a.segments.size() > b.segments.size() ? -1 : 1;
  for (size_t i = 0; i < a.segments.size() && i < b.segments.size(); ++i) {
    bool wa = isWildcard(a.segments[i]), wb = isWildcard(b.segments[i]);
    if (wa != wb) return wa ? 1 : -1;
  }
  return 0;
}

bool morePathSpecific(const Pattern& a, const Pattern& b) { return comparePaths(a, b) < 0; }

bool moreSpecific(const Pattern& a, const Pattern& b) {
  if (int c = comparePaths(a, b); c != 0) return c < 0;
  return !a.method.empty() && b.method.empty();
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

void RouteTable::add(std::string_view pattern, Handler h) {
  Pattern p;
  p.text = std::string(pattern);
  size_t space = pattern.find(' ');
  std::string_view path = pattern;
  if (space != std::string_view::npos) {
    p.method = std::string(pattern.substr(0, space));
    path = pattern.substr(space + 1);
  }
  if (path.size() > 1 && path.back() == '/') {
    p.subtree = true;
    path.remove_suffix(1);
  } else if (path == "/") {
    p.subtree = true;
    path = "";
  }
  if (!path.empty())
    for (std::string_view seg : splitSegments(path)) p.segments.emplace_back(seg);
  patterns_.push_back(std::move(p));
  handlers_.push_back(std::move(h));
}

void RouteTable::undeclared(std::string_view pattern) {
  util::logf("маршрут «%s» зарегистрирован без уровня доступа — запуск прерван", pattern);
  std::abort();
}

RouteTable::Match RouteTable::match(std::string_view method, std::string_view cleanPath) const {
  const bool trailing = cleanPath.size() > 1 && cleanPath.back() == '/';
  std::string_view trimmed = cleanPath;
  if (trailing) trimmed.remove_suffix(1);
  const std::vector<std::string_view> segs = trimmed == "/" || trimmed.empty() ? std::vector<std::string_view>{}
                                                                               : splitSegments(trimmed);

  Match m;
  std::vector<size_t> otherMethods;
  for (size_t i = 0; i < patterns_.size(); ++i) {
    const Pattern& p = patterns_[i];
    if (!matchesPath(p, segs, trailing)) continue;
    if (servesMethod(p, method)) {
      if (!m.route || moreSpecific(p, patterns_[*m.route])) m.route = i;
    } else {
      otherMethods.push_back(i);
    }
  }
  for (size_t i : otherMethods)
    if (!m.route || morePathSpecific(patterns_[i], patterns_[*m.route])) m.allow.push_back(i);
  return m;
}

void RouteTable::serve(ResponseWriter& w, Request& r) const {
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
  serveMatch(match(r.method, r.path), w, r);
}

void RouteTable::serveMatch(const Match& m, ResponseWriter& w, Request& r) const {
  if (!m.allow.empty() || !m.route) {
    w.header().set("Content-Type", "text/plain; charset=utf-8");
    w.header().set("X-Content-Type-Options", "nosniff");
    if (!m.allow.empty()) {
      w.header().set("Allow", allowHeader(m));
      w.writeHeader(405);
      w.write("405 method not allowed\n");
    } else {
      w.writeHeader(404);
      w.write("404 page not found\n");
    }
    return;
  }
  const Pattern& p = patterns_[*m.route];
  std::string_view trimmed = r.path;
  if (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const std::vector<std::string_view> segs = trimmed == "/" ? std::vector<std::string_view>{} : splitSegments(trimmed);
  r.pathValues.clear();
  for (size_t i = 0; i < p.segments.size(); ++i)
    if (isWildcard(p.segments[i]))
      r.pathValues[p.segments[i].substr(1, p.segments[i].size() - 2)] = std::string(segs[i]);
  handlers_[*m.route](w, r);
}

std::string RouteTable::allowHeader(const Match& m) const {
  std::vector<std::string_view> methods;
  for (size_t i : m.allow)
    if (std::find(methods.begin(), methods.end(), patterns_[i].method) == methods.end())
      methods.push_back(patterns_[i].method);
  std::string out;
  for (std::string_view method : methods) {
    if (!out.empty()) out += ", ";
    out += method;
  }
  return out;
}

Handler RouteTable::handler() const {
  return [this](ResponseWriter& w, Request& r) { serve(w, r); };
}

}  // namespace http
