// Method-and-path routing.
//
// Patterns: "[METHOD ]PATH". PATH is a sequence of segments; a segment
// "{name}" matches exactly one non-empty segment and is read back with
// Request::pathValue("name"). A PATH ending in "/" matches every path below
// it ("/" catches everything). A pattern with a method serves only that method
// (GET also serves HEAD); one without serves every method.
// When several patterns match, the most specific wins: an exact path beats a
// subtree, a longer subtree beats a shorter one, a literal segment beats a
// {name} at the first segment where they differ, and a pattern with a method
// beats one without. Requests with unclean paths ("//", "/./", "/../") are
// redirected (301) to the cleaned path first (see redirectLocation).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace http {

class Router {
 public:
  // Registers a handler. Patterns are fixed at start-up; not thread-safe.
  void handle(std::string_view pattern, Handler h);
  // Dispatches one request; answers 404 when nothing matches. Thread-safe
  // once registration is over.
  void serve(ResponseWriter& w, Request& r) const;
  // The router as a handler (it must outlive the handler).
  Handler handler() const;

 private:
  struct Route {
    std::string method;                 // "" = any
    std::vector<std::string> segments;  // literal or "{name}"
    bool subtree = false;
    Handler handler;
  };
  static bool matches(const Route& route, const std::vector<std::string_view>& segs, bool trailingSlash,
                      std::string_view method);
  static bool moreSpecific(const Route& a, const Route& b);
  std::vector<Route> routes_;
};

// Go-style path cleaning: "/" + rooted, "//" collapsed, "." and ".." resolved;
// a trailing slash is kept (except for the root itself).
std::string cleanPath(std::string_view p);

// The Location of a redirect to a cleaned (decoded) path. It starts with
// exactly one "/": leading slashes and backslashes collapse into it, so no
// browser reads it as another host ("//host", "/\host"). Bytes other than a
// path's plain characters are percent-encoded (no CR, LF, space, quote or
// backslash is left); the raw query, as received, follows after "?".
std::string redirectLocation(std::string_view cleanPath, std::string_view rawQuery);

}  // namespace http
