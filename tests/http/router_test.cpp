#include "http/router.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// What the routes of these tests declare; the zero value stays unnamed.
enum class Tag { Undeclared, Declared };
using Router = http::Router<Tag>;
constexpr Tag kOn = Tag::Declared;

// Each handler answers with its own name and the {id} it saw.
http::Handler named(std::string name) {
  return [name](http::ResponseWriter& w, http::Request& r) { w.write(name + "|" + r.pathValue("id")); };
}

struct Routed {
  int status;
  std::string body;
  std::string location;
};

Routed route(const Router& router, std::string method, std::string target) {
  http::Request r = http::Request::make(std::move(method), std::move(target));
  http::BufferedResponse w;
  router.serve(w, r);
  return {w.status(), w.body(), w.headers().get("Location")};
}

TEST(Router, MostSpecificPatternWins) {
  Router router;
  router.handle("/", kOn, named("interface"));
  router.handle("/api/health", kOn, named("health"));
  router.handle("GET /api/protocols", kOn, named("list"));
  router.handle("POST /api/protocols", kOn, named("create"));
  router.handle("GET /api/protocols/summary", kOn, named("summary"));
  router.handle("GET /api/protocols/{id}", kOn, named("get"));
  router.handle("POST /api/protocols/{id}/void", kOn, named("void"));
  router.handle("/api/config", kOn, named("config-any"));
  router.handle("GET /api/config", kOn, named("config-get"));

  struct Case {
    const char* method;
    const char* target;
    const char* want;
  } cases[] = {
      {"GET", "/api/protocols/summary", "summary|"},  // literal beats {id}
      {"GET", "/api/protocols/17", "get|17"},
      {"HEAD", "/api/protocols/17", "get|17"},  // GET serves HEAD
      {"POST", "/api/protocols/17/void", "void|17"},
      {"GET", "/api/protocols", "list|"},
      {"POST", "/api/protocols", "create|"},
      {"DELETE", "/api/health", "health|"},   // method-less pattern serves all
      {"GET", "/api/config", "config-get|"},  // method beats method-less
      {"PUT", "/api/config", "config-any|"},
      {"GET", "/api/protocols/", "interface|"},  // {id} needs a segment
      {"GET", "/api/protocols/1/2", "interface|"},
      {"GET", "/journal", "interface|"},
      {"GET", "/", "interface|"},
      {"GET", "/api/unknown", "interface|"},
  };
  for (const Case& c : cases) {
    Routed got = route(router, c.method, c.target);
    EXPECT_EQ(got.status, 200) << c.method << " " << c.target;
    EXPECT_EQ(got.body, c.want) << c.method << " " << c.target;
  }
}

TEST(Router, UncleanPathsAreRedirectedToTheCleanOne) {
  Router router;
  router.handle("/", kOn, named("interface"));
  Routed got = route(router, "GET", "/api//health/./x/../?a=1");
  EXPECT_EQ(got.status, 301);
  EXPECT_EQ(got.location, "/api/health/?a=1");
}

TEST(Router, RedirectsStayOnThisHostAndRepeatNothingRaw) {
  Router router;
  router.handle("/", kOn, named("interface"));
  struct Case {
    const char* target;
    const char* location;
  } cases[] = {
      {"/./\\evil.example/x", "/evil.example/x"},
      {"/./%5Cevil.example/x", "/evil.example/x"},
      {"/.//\\/\\evil.example", "/evil.example"},
      {"/x/../\\evil.example", "/evil.example"},
      {"/a/./b%5Cc", "/a/b%5Cc"},
      {"/a/../%0D%0ASet-Cookie:%20x=1", "/%0D%0ASet-Cookie:%20x=1"},
      {"/a/./%D0%96%22%3C", "/a/%D0%96%22%3C"},
      {"/a/./?q=%22&r=\"<b>", "/a/?q=%22&r=\"<b>"},
  };
  for (const Case& c : cases) {
    http::Request r = http::Request::make("GET", c.target);
    http::BufferedResponse w;
    router.serve(w, r);
    EXPECT_EQ(w.status(), 301) << c.target;
    EXPECT_EQ(w.headers().get("Location"), c.location) << c.target;
    EXPECT_EQ(w.body(), "<a href=\"" + http::htmlEscape(c.location) + "\">Moved Permanently</a>.\n") << c.target;
    EXPECT_EQ(w.body().find('<', 1), w.body().find("</a>")) << w.body();
  }
}

TEST(Router, NothingMatchesIs404) {
  Router router;
  router.handle("GET /api/tree", kOn, named("tree"));
  EXPECT_EQ(route(router, "GET", "/x").status, 404);
  EXPECT_EQ(route(router, "GET", "/api/tree/1").status, 404);
}

// A path that patterns of other methods match more specifically than any
// pattern serving the method: 405 with those methods, each once, in Allow.
TEST(Router, AnotherMethodOfAKnownPathIs405) {
  Router router;
  router.handle("/", kOn, named("interface"));
  router.handle("GET /api/protocols", kOn, named("list"));
  router.handle("POST /api/protocols", kOn, named("create"));
  router.handle("GET /api/protocols/summary", kOn, named("summary"));
  router.handle("GET /api/protocols/{id}", kOn, named("get"));
  router.handle("DELETE /api/protocols/{id}", kOn, named("delete"));
  router.handle("GET /api/config", kOn, named("config-get"));
  router.handle("/api/config", kOn, named("config-any"));

  struct Case {
    const char* method;
    const char* target;
    int status;
    const char* allow;
  } cases[] = {
      {"PATCH", "/api/protocols", 405, "GET, POST"},
      {"POST", "/api/protocols/summary", 405, "GET, DELETE"},  // both patterns match the path
      {"PUT", "/api/protocols/7", 405, "GET, DELETE"},
      {"HEAD", "/api/protocols", 200, ""},  // GET serves HEAD
      {"PUT", "/api/config", 200, ""},      // the method-less pattern of the same path serves it
      {"PATCH", "/api/protocols/7/x", 200, ""},
  };
  for (const Case& c : cases) {
    http::Request r = http::Request::make(c.method, c.target);
    http::BufferedResponse w;
    router.serve(w, r);
    EXPECT_EQ(w.status(), c.status) << c.method << " " << c.target;
    EXPECT_EQ(w.headers().get("Allow"), c.allow) << c.method << " " << c.target;
  }
  const http::RouteTable::Match m = router.match("PATCH", "/api/protocols");
  EXPECT_EQ(m.route, std::optional<size_t>(0));  // "/" would serve it, but less specifically
  EXPECT_EQ(m.allow, (std::vector<size_t>{1, 2}));
}

TEST(RouterDeathTest, ARouteWithoutItsDeclarationStopsTheProgram) {
  Router router;
  EXPECT_DEATH(router.handle("GET /api/tree", Tag{}, named("tree")), "без уровня доступа");
}

TEST(CleanPath, ResolvesDotsAndKeepsTrailingSlash) {
  EXPECT_EQ(http::cleanPath("/a/b/../c"), "/a/c");
  EXPECT_EQ(http::cleanPath("/../../etc/passwd"), "/etc/passwd");
  EXPECT_EQ(http::cleanPath("//a//b/"), "/a/b/");
  EXPECT_EQ(http::cleanPath("/"), "/");
  EXPECT_EQ(http::cleanPath(""), "/");
}

TEST(Request, QueryValuesAreDecoded) {
  http::Request r = http::Request::make("GET", "/api/audit?entity=user&q=%D0%A6%D0%B5%D1%85+1&q=2");
  EXPECT_EQ(r.query("entity"), "user");
  EXPECT_EQ(r.queryValues("q"), (std::vector<std::string>{"Цех 1", "2"}));
  EXPECT_FALSE(r.hasQuery("missing"));
}

}  // namespace
