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
// beats one without. When a path is matched more specifically by patterns of
// other methods than by any pattern serving the request's method, the method
// is not allowed (405 with Allow). Requests with unclean paths ("//", "/./", "/../") are
// redirected (301) to the cleaned path first (see redirectLocation).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace http {

// The untyped part of a router: patterns, matching and dispatch. Routes are
// numbered in registration order; Router<Tag> adds the value each route
// declares (the access it needs).
class RouteTable {
 public:
  struct Pattern {
    std::string Text;                   // as registered, e.g. "GET /api/products/{id}"
    std::string Method;                 // "" = any
    std::vector<std::string> Segments;  // literal or "{name}"
    bool Subtree = false;
  };

  // Where a clean path leads for a method. `route` is the most specific
  // route serving the method, if any. `allow` lists the routes that match the
  // path only for other methods and are more specific by path than `route`
  // (or all of them without one): when it is not empty the method is not
  // allowed (405) and their methods make the Allow header.
  struct Match {
    std::optional<size_t> Route;
    std::vector<size_t> Allow;
  };

  // Looks a clean path up; no side effects. Thread-safe once registration
  // is over, as is everything below.
  Match Lookup(std::string_view method, std::string_view cleanPath) const;
  // Dispatches one request: unclean paths redirected, then 405 (text, with
  // Allow) or 404 (text) when no route serves it.
  void Serve(ResponseWriter& w, Request& r) const;
  // Dispatches a request whose clean path gave `m`: the route's handler with
  // the {name} values set, or the 405 or 404 of serve().
  void ServeMatch(const Match& m, ResponseWriter& w, Request& r) const;
  // The router as a handler (it must outlive the handler).
  Handler AsHandler() const;

  const std::vector<Pattern>& Patterns() const { return patterns_; }
  // The methods of the `allow` routes, in registration order, each once,
  // joined by ", " (an Allow header's value).
  std::string AllowHeader(const Match& m) const;

 protected:
  // Registers a handler. Patterns are fixed at start-up; not thread-safe.
  void Add(std::string_view pattern, Handler h);
  // Logs that `pattern` declares nothing and ends the program.
  [[noreturn]] static void Undeclared(std::string_view pattern);

 private:
  std::vector<Pattern> patterns_;
  std::vector<Handler> handlers_;
};

// A router whose every route declares a Tag (for the system: the access the
// route needs). A value-initialised Tag stands for "nothing declared": a
// registration with it is a programming error and ends the program at
// start-up, so no route is served without its declaration.
template <class Tag>
class Router : public RouteTable {
 public:
  void Handle(std::string_view pattern, Tag tag, Handler h) {
    if (tag == Tag{}) Undeclared(pattern);
    Add(pattern, std::move(h));
    tags_.push_back(tag);
  }
  // The tag of route `i` (an index of patterns()).
  Tag TagAt(size_t i) const { return tags_[i]; }

 private:
  std::vector<Tag> tags_;
};

// Go-style path cleaning: "/" + rooted, "//" collapsed, "." and ".." resolved;
// a trailing slash is kept (except for the root itself).
std::string CleanPath(std::string_view p);

// The Location of a redirect to a cleaned (decoded) path. It starts with
// exactly one "/": leading slashes and backslashes collapse into it, so no
// browser reads it as another host ("//host", "/\host"). Bytes other than a
// path's plain characters are percent-encoded (no CR, LF, space, quote or
// backslash is left); the raw query, as received, follows after "?".
std::string RedirectLocation(std::string_view cleanPath, std::string_view rawQuery);

}  // namespace http
