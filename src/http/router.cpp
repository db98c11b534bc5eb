#include "http/router.h"

#include <algorithm>
#include <cstdlib>

#include "util/log.h"

namespace http {

namespace {

std::vector<std::string_view> SplitSegments(std::string_view path) {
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

bool IsWildcard(const std::string& seg) { return seg.size() >= 2 && seg.front() == '{' && seg.back() == '}'; }

// A path's plain characters in a URL: unreserved, sub-delimiters, ':', '@'
// and '/'. Every other byte is percent-encoded.
bool PlainInPath(unsigned char c) {
  static const std::string_view kPlain = "-._~!$&'()*+,;=:@/";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kPlain.find(static_cast<char>(c)) != std::string_view::npos;
}

using Pattern = RouteTable::Pattern;

bool ServesMethod(const Pattern& p, std::string_view method) {
  return p.Method.empty() || p.Method == method || (p.Method == "GET" && method == "HEAD");
}

bool MatchesPath(const Pattern& p, const std::vector<std::string_view>& segs, bool trailingSlash) {
  if (p.Subtree) {
    // The path must lie below the prefix: more segments, or the prefix itself
    // with its trailing slash.
    if (segs.size() < p.Segments.size()) return false;
    if (segs.size() == p.Segments.size() && !trailingSlash && !p.Segments.empty()) return false;
  } else if (segs.size() != p.Segments.size() || trailingSlash) {
    return false;
  }
  for (size_t i = 0; i < p.Segments.size(); ++i) {
    if (IsWildcard(p.Segments[i])) {
      if (segs[i].empty()) return false;
    } else if (p.Segments[i] != segs[i]) {
      return false;
    }
  }
  return true;
}

// -1 when a's path is more specific than b's, 1 when less, 0 when equal.
int ComparePaths(const Pattern& a, const Pattern& b) {
  if (a.Subtree != b.Subtree) return a.Subtree ? 1 : -1;
  if (a.Subtree && a.Segments.size() != b.Segments.size()) return a.Segments.size() > b.Segments.size() ? -1 : 1;
  for (size_t i = 0; i < a.Segments.size() && i < b.Segments.size(); ++i) {
    bool wa = IsWildcard(a.Segments[i]), wb = IsWildcard(b.Segments[i]);
    if (wa != wb) return wa ? 1 : -1;
  }
  return 0;
}

bool MorePathSpecific(const Pattern& a, const Pattern& b) { return ComparePaths(a, b) < 0; }

bool MoreSpecific(const Pattern& a, const Pattern& b) {
  if (int c = ComparePaths(a, b); c != 0) return c < 0;
  return !a.Method.empty() && b.Method.empty();
}

}  // namespace

std::string RedirectLocation(std::string_view cleanPath, std::string_view rawQuery) {
  // "//host" and "/\host" are read by browsers as another host.
  size_t lead = cleanPath.find_first_not_of("/\\");
  std::string_view rest = lead == std::string_view::npos ? std::string_view() : cleanPath.substr(lead);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "/";
  for (unsigned char c : rest) {
    if (PlainInPath(c)) {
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

std::string CleanPath(std::string_view p) {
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

void RouteTable::Add(std::string_view pattern, Handler h) {
  Pattern p;
  p.Text = std::string(pattern);
  size_t space = pattern.find(' ');
  std::string_view path = pattern;
  if (space != std::string_view::npos) {
    p.Method = std::string(pattern.substr(0, space));
    path = pattern.substr(space + 1);
  }
  if (path.size() > 1 && path.back() == '/') {
    p.Subtree = true;
    path.remove_suffix(1);
  } else if (path == "/") {
    p.Subtree = true;
    path = "";
  }
  if (!path.empty())
    for (std::string_view seg : SplitSegments(path)) p.Segments.emplace_back(seg);
  patterns_.push_back(std::move(p));
  handlers_.push_back(std::move(h));
}

void RouteTable::Undeclared(std::string_view pattern) {
  util::Logf("маршрут «%s» зарегистрирован без уровня доступа — запуск прерван", pattern);
  std::abort();
}

RouteTable::Match RouteTable::Lookup(std::string_view method, std::string_view cleanPath) const {
  const bool trailing = cleanPath.size() > 1 && cleanPath.back() == '/';
  std::string_view trimmed = cleanPath;
  if (trailing) trimmed.remove_suffix(1);
  const std::vector<std::string_view> segs = trimmed == "/" || trimmed.empty() ? std::vector<std::string_view>{}
                                                                               : SplitSegments(trimmed);

  Match m;
  std::vector<size_t> otherMethods;
  for (size_t i = 0; i < patterns_.size(); ++i) {
    const Pattern& p = patterns_[i];
    if (!MatchesPath(p, segs, trailing)) continue;
    if (ServesMethod(p, method)) {
      if (!m.Route || MoreSpecific(p, patterns_[*m.Route])) m.Route = i;
    } else {
      otherMethods.push_back(i);
    }
  }
  for (size_t i : otherMethods)
    if (!m.Route || MorePathSpecific(patterns_[i], patterns_[*m.Route])) m.Allow.push_back(i);
  return m;
}

void RouteTable::Serve(ResponseWriter& w, Request& r) const {
  if (r.Path.empty() || r.Path[0] != '/') r.Path = "/" + r.Path;
  std::string clean = CleanPath(r.Path);
  if (clean != r.Path && r.Method != "CONNECT") {
    std::string location = RedirectLocation(clean, r.RawQuery);
    w.Header().Set("Location", location);
    w.Header().Set("Content-Type", "text/html; charset=utf-8");
    w.WriteHeader(301);
    w.Write("<a href=\"" + HtmlEscape(location) + "\">Moved Permanently</a>.\n");
    return;
  }
  ServeMatch(Lookup(r.Method, r.Path), w, r);
}

void RouteTable::ServeMatch(const Match& m, ResponseWriter& w, Request& r) const {
  if (!m.Allow.empty() || !m.Route) {
    w.Header().Set("Content-Type", "text/plain; charset=utf-8");
    w.Header().Set("X-Content-Type-Options", "nosniff");
    if (!m.Allow.empty()) {
      w.Header().Set("Allow", AllowHeader(m));
      w.WriteHeader(405);
      w.Write("405 method not allowed\n");
    } else {
      w.WriteHeader(404);
      w.Write("404 page not found\n");
    }
    return;
  }
  const Pattern& p = patterns_[*m.Route];
  std::string_view trimmed = r.Path;
  if (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const std::vector<std::string_view> segs = trimmed == "/" ? std::vector<std::string_view>{} : SplitSegments(trimmed);
  r.PathValues.clear();
  for (size_t i = 0; i < p.Segments.size(); ++i)
    if (IsWildcard(p.Segments[i]))
      r.PathValues[p.Segments[i].substr(1, p.Segments[i].size() - 2)] = std::string(segs[i]);
  handlers_[*m.Route](w, r);
}

std::string RouteTable::AllowHeader(const Match& m) const {
  std::vector<std::string_view> methods;
  for (size_t i : m.Allow)
    if (std::find(methods.begin(), methods.end(), patterns_[i].Method) == methods.end())
      methods.push_back(patterns_[i].Method);
  std::string out;
  for (std::string_view method : methods) {
    if (!out.empty()) out += ", ";
    out += method;
  }
  return out;
}

Handler RouteTable::AsHandler() const {
  return [this](ResponseWriter& w, Request& r) { Serve(w, r); };
}

}  // namespace http
