#include "web/handler.h"

#include <gtest/gtest.h>

namespace {

const util::EmbeddedFile kBuilt[] = {
    {"assets/app.js", "js"},
    {"index.html", "<!doctype html>index"},
};

struct Served {
  int status;
  std::string type;
  std::string body;
};

Served serve(const http::Handler& h, std::string target) {
  http::Request r = http::Request::make("GET", std::move(target));
  http::BufferedResponse w;
  h(w, r);
  return {w.status(), w.headers().get("Content-Type"), w.body()};
}

TEST(InterfaceHandler, FilesAndClientRoutes) {
  auto h = web::Handler(std::make_shared<http::FileTree>(util::EmbeddedFiles(kBuilt)));
  struct Case {
    const char* target;
    const char* body;
    const char* type;
  } cases[] = {
      {"/", "<!doctype html>index", "text/html; charset=utf-8"},
      {"/journal", "<!doctype html>index", "text/html; charset=utf-8"},
      {"/api/unknown", "<!doctype html>index", "text/html; charset=utf-8"},
      {"/assets/app.js", "js", "text/javascript; charset=utf-8"},
      {"/assets/app.js/", "js", "text/javascript; charset=utf-8"},
      {"/x/../assets//app.js", "js", "text/javascript; charset=utf-8"},
      {"/index.html", "<!doctype html>index", "text/html; charset=utf-8"},
  };
  for (const Case& c : cases) {
    Served s = serve(h, c.target);
    EXPECT_EQ(s.status, 200) << c.target;
    EXPECT_EQ(s.body, c.body) << c.target;
    EXPECT_EQ(s.type, c.type) << c.target;
  }
}

TEST(InterfaceHandler, HeadGetsTheBodyOfGetForTheTransportToMeasure) {
  auto h = web::Handler(std::make_shared<http::FileTree>(util::EmbeddedFiles(kBuilt)));
  for (const char* target : {"/", "/journal", "/assets/app.js"}) {
    http::Request head = http::Request::make("HEAD", target);
    http::BufferedResponse w;
    h(w, head);
    EXPECT_EQ(w.status(), 200) << target;
    EXPECT_EQ(w.body(), serve(h, target).body) << target;
  }
}

TEST(InterfaceHandler, NoPathReachesOutsideTheTree) {
  auto h = web::Handler(std::make_shared<http::FileTree>(util::EmbeddedFiles(kBuilt)));
  for (const char* target : {"/../../etc/passwd", "/..%2f..%2fetc/passwd", "/assets/../../CMakeLists.txt"}) {
    Served s = serve(h, target);
    EXPECT_EQ(s.status, 200) << target;
    EXPECT_EQ(s.body, "<!doctype html>index") << target;
  }
  EXPECT_EQ(web::canonicalName("/a/../../b/"), "b");
  EXPECT_EQ(web::canonicalName(""), "");
}

TEST(InterfaceHandler, BuiltWithoutInterfaceNamesTheBuildCommand) {
  auto h = web::Handler(std::make_shared<http::FileTree>(util::EmbeddedFiles()));
  Served s = serve(h, "/");
  EXPECT_EQ(s.status, 404);
  EXPECT_EQ(s.type, "text/plain; charset=utf-8");
  EXPECT_NE(s.body.find("npm run build"), std::string::npos);
}

}  // namespace
