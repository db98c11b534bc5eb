#include "web/handler.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

const util::EmbeddedFile kBuilt[] = {
    {"assets/app.js", "js"},
    {"index.html", "<!doctype html>index"},
};

struct Served {
  int Status;
  std::string Type;
  std::string Body;
};

Served Serve(const http::Handler& h, std::string target) {
  http::Request r = http::Request::Make("GET", std::move(target));
  http::BufferedResponse w;
  h(w, r);
  return {w.Status(), w.HeaderFields().Get("Content-Type"), w.Body()};
}

TEST(InterfaceHandler, FilesAndClientRoutes) {
  auto h = web::Handler(std::make_shared<http::FileTree>(util::EmbeddedFiles(kBuilt)));
  struct Case {
    const char* Target;
    const char* Body;
    const char* Type;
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
    Served s = Serve(h, c.Target);
    EXPECT_EQ(s.Status, 200) << c.Target;
    EXPECT_EQ(s.Body, c.Body) << c.Target;
    EXPECT_EQ(s.Type, c.Type) << c.Target;
  }
}

TEST(InterfaceHandler, HeadGetsTheBodyOfGetForTheTransportToMeasure) {
  auto h = web::Handler(std::make_shared<http::FileTree>(util::EmbeddedFiles(kBuilt)));
  for (const char* target : {"/", "/journal", "/assets/app.js"}) {
    http::Request head = http::Request::Make("HEAD", target);
    http::BufferedResponse w;
    h(w, head);
    EXPECT_EQ(w.Status(), 200) << target;
    EXPECT_EQ(w.Body(), Serve(h, target).Body) << target;
  }
}

TEST(InterfaceHandler, NoPathReachesOutsideTheTree) {
  auto h = web::Handler(std::make_shared<http::FileTree>(util::EmbeddedFiles(kBuilt)));
  for (const char* target : {"/../../etc/passwd", "/..%2f..%2fetc/passwd", "/assets/../../CMakeLists.txt"}) {
    Served s = Serve(h, target);
    EXPECT_EQ(s.Status, 200) << target;
    EXPECT_EQ(s.Body, "<!doctype html>index") << target;
  }
  EXPECT_EQ(web::CanonicalName("/a/../../b/"), "b");
  EXPECT_EQ(web::CanonicalName(""), "");
}

TEST(InterfaceHandler, EveryAnswerForbidsFramingAndForeignScripts) {
  auto built = web::Handler(std::make_shared<http::FileTree>(util::EmbeddedFiles(kBuilt)));
  auto empty = web::Handler(std::make_shared<http::FileTree>(util::EmbeddedFiles()));
  for (const auto* h : {&built, &empty})
    for (const char* target : {"/", "/journal", "/assets/app.js", "/assets/"}) {
      http::Request r = http::Request::Make("GET", target);
      http::BufferedResponse w;
      (*h)(w, r);
      const http::Headers& got = w.HeaderFields();
      EXPECT_EQ(got.Get("X-Frame-Options"), "DENY") << target;
      EXPECT_EQ(got.Get("X-Content-Type-Options"), "nosniff") << target;
      EXPECT_EQ(got.Get("Referrer-Policy"), "same-origin") << target;
      std::string csp = got.Get("Content-Security-Policy");
      EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << csp;
      EXPECT_NE(csp.find("script-src 'self';"), std::string::npos) << csp;
      EXPECT_NE(csp.find("img-src 'self' data: blob:;"), std::string::npos) << csp;
    }
}

TEST(InterfaceHandler, BuiltInterfaceHasNoInlineScripts) {
  // The policy allows scripts from files only: every <script> of the
  // embedded index.html must name one.
  http::FileTree tree(web::InterfaceFiles());
  const http::FileTree::File* index = tree.Find("index.html");
  if (index == nullptr) GTEST_SKIP() << "built without the interface";
  std::string_view html = index->Data;
  size_t scripts = 0;
  for (size_t at = html.find("<script"); at != std::string_view::npos; at = html.find("<script", at + 1)) {
    std::string_view tag = html.substr(at, html.find('>', at) - at);
    EXPECT_NE(tag.find(" src=\"/assets/"), std::string_view::npos) << tag;
    EXPECT_EQ(html.substr(html.find('>', at) + 1, 9), "</script>") << tag;
    ++scripts;
  }
  EXPECT_GT(scripts, 0u);
  // No inline event handler attribute (" onload=", " onclick=" ...).
  for (size_t at = html.find(" on"); at != std::string_view::npos; at = html.find(" on", at + 1)) {
    size_t end = at + 3;
    while (end < html.size() && std::isalpha(static_cast<unsigned char>(html[end]))) ++end;
    EXPECT_FALSE(end > at + 3 && end < html.size() && html[end] == '=') << html.substr(at, 20);
  }
}

TEST(InterfaceHandler, BuiltWithoutInterfaceNamesTheBuildCommand) {
  auto h = web::Handler(std::make_shared<http::FileTree>(util::EmbeddedFiles()));
  Served s = Serve(h, "/");
  EXPECT_EQ(s.Status, 404);
  EXPECT_EQ(s.Type, "text/plain; charset=utf-8");
  EXPECT_NE(s.Body.find("npm run build"), std::string::npos);
}

}  // namespace
