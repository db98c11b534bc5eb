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
http::Handler Named(std::string name) {
  return [name](http::ResponseWriter& w, http::Request& r) { w.Write(name + "|" + r.PathValue("id")); };
}

struct Routed {
  int Status;
  std::string Body;
  std::string Location;
};

Routed Route(const Router& router, std::string method, std::string target) {
  http::Request r = http::Request::Make(std::move(method), std::move(target));
  http::BufferedResponse w;
  router.Serve(w, r);
  return {w.Status(), w.Body(), w.HeaderFields().Get("Location")};
}

TEST(Router, MostSpecificPatternWins) {
  Router router;
  router.Handle("/", kOn, Named("interface"));
  router.Handle("/api/health", kOn, Named("health"));
  router.Handle("GET /api/protocols", kOn, Named("list"));
  router.Handle("POST /api/protocols", kOn, Named("create"));
  router.Handle("GET /api/protocols/summary", kOn, Named("summary"));
  router.Handle("GET /api/protocols/{id}", kOn, Named("get"));
  router.Handle("POST /api/protocols/{id}/void", kOn, Named("void"));
  router.Handle("/api/config", kOn, Named("config-any"));
  router.Handle("GET /api/config", kOn, Named("config-get"));

  struct Case {
    const char* Method;
    const char* Target;
    const char* Want;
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
    Routed got = Route(router, c.Method, c.Target);
    EXPECT_EQ(got.Status, 200) << c.Method << " " << c.Target;
    EXPECT_EQ(got.Body, c.Want) << c.Method << " " << c.Target;
  }
}

TEST(Router, UncleanPathsAreRedirectedToTheCleanOne) {
  Router router;
  router.Handle("/", kOn, Named("interface"));
  Routed got = Route(router, "GET", "/api//health/./x/../?a=1");
  EXPECT_EQ(got.Status, 301);
  EXPECT_EQ(got.Location, "/api/health/?a=1");
}

TEST(Router, RedirectsStayOnThisHostAndRepeatNothingRaw) {
  Router router;
  router.Handle("/", kOn, Named("interface"));
  struct Case {
    const char* Target;
    const char* Location;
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
    http::Request r = http::Request::Make("GET", c.Target);
    http::BufferedResponse w;
    router.Serve(w, r);
    EXPECT_EQ(w.Status(), 301) << c.Target;
    EXPECT_EQ(w.HeaderFields().Get("Location"), c.Location) << c.Target;
    EXPECT_EQ(w.Body(), "<a href=\"" + http::HtmlEscape(c.Location) + "\">Moved Permanently</a>.\n") << c.Target;
    EXPECT_EQ(w.Body().find('<', 1), w.Body().find("</a>")) << w.Body();
  }
}

TEST(Router, NothingMatchesIs404) {
  Router router;
  router.Handle("GET /api/tree", kOn, Named("tree"));
  EXPECT_EQ(Route(router, "GET", "/x").Status, 404);
  EXPECT_EQ(Route(router, "GET", "/api/tree/1").Status, 404);
}

// A path that patterns of other methods match more specifically than any
// pattern serving the method: 405 with those methods, each once, in Allow.
TEST(Router, AnotherMethodOfAKnownPathIs405) {
  Router router;
  router.Handle("/", kOn, Named("interface"));
  router.Handle("GET /api/protocols", kOn, Named("list"));
  router.Handle("POST /api/protocols", kOn, Named("create"));
  router.Handle("GET /api/protocols/summary", kOn, Named("summary"));
  router.Handle("GET /api/protocols/{id}", kOn, Named("get"));
  router.Handle("DELETE /api/protocols/{id}", kOn, Named("delete"));
  router.Handle("GET /api/config", kOn, Named("config-get"));
  router.Handle("/api/config", kOn, Named("config-any"));

  struct Case {
    const char* Method;
    const char* Target;
    int Status;
    const char* Allow;
  } cases[] = {
      {"PATCH", "/api/protocols", 405, "GET, POST"},
      {"POST", "/api/protocols/summary", 405, "GET, DELETE"},  // both patterns match the path
      {"PUT", "/api/protocols/7", 405, "GET, DELETE"},
      {"HEAD", "/api/protocols", 200, ""},  // GET serves HEAD
      {"PUT", "/api/config", 200, ""},      // the method-less pattern of the same path serves it
      {"PATCH", "/api/protocols/7/x", 200, ""},
  };
  for (const Case& c : cases) {
    http::Request r = http::Request::Make(c.Method, c.Target);
    http::BufferedResponse w;
    router.Serve(w, r);
    EXPECT_EQ(w.Status(), c.Status) << c.Method << " " << c.Target;
    EXPECT_EQ(w.HeaderFields().Get("Allow"), c.Allow) << c.Method << " " << c.Target;
  }
  const http::RouteTable::Match m = router.Lookup("PATCH", "/api/protocols");
  EXPECT_EQ(m.Route, std::optional<size_t>(0));  // "/" would serve it, but less specifically
  EXPECT_EQ(m.Allow, (std::vector<size_t>{1, 2}));
}

TEST(RouterDeathTest, ARouteWithoutItsDeclarationStopsTheProgram) {
  Router router;
  EXPECT_DEATH(router.Handle("GET /api/tree", Tag{}, Named("tree")), "без уровня доступа");
}

TEST(CleanPath, ResolvesDotsAndKeepsTrailingSlash) {
  EXPECT_EQ(http::CleanPath("/a/b/../c"), "/a/c");
  EXPECT_EQ(http::CleanPath("/../../etc/passwd"), "/etc/passwd");
  EXPECT_EQ(http::CleanPath("//a//b/"), "/a/b/");
  EXPECT_EQ(http::CleanPath("/"), "/");
  EXPECT_EQ(http::CleanPath(""), "/");
}

TEST(Request, QueryValuesAreDecoded) {
  http::Request r = http::Request::Make("GET", "/api/audit?entity=user&q=%D0%A6%D0%B5%D1%85+1&q=2");
  EXPECT_EQ(r.Query("entity"), "user");
  EXPECT_EQ(r.QueryValues("q"), (std::vector<std::string>{"Цех 1", "2"}));
  EXPECT_FALSE(r.HasQuery("missing"));
}

}  // namespace
