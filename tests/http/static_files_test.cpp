#include "http/static_files.h"

#include <gtest/gtest.h>

namespace {

const util::EmbeddedFile kFiles[] = {
    {"index.html", "<html>start</html>"},
    {"assets/app.js", "console.log('kvarta');"},
    {"assets/style.css", "body{}"},
};

struct Served {
  int status;
  std::string body;
  http::Headers headers;
};

Served get(const http::FileTree& tree, std::string name, std::vector<std::pair<std::string, std::string>> hdrs = {}) {
  http::Request r = http::Request::make("GET", "/" + name);
  for (auto& [k, v] : hdrs) r.headers.add(k, v);
  http::BufferedResponse w;
  http::serveTreeEntry(w, r, tree, name);
  return {w.status(), w.body(), w.headers()};
}

TEST(StaticFiles, ContentTypeByExtension) {
  http::FileTree tree{util::EmbeddedFiles(kFiles)};
  Served js = get(tree, "assets/app.js");
  EXPECT_EQ(js.status, 200);
  EXPECT_EQ(js.body, "console.log('kvarta');");
  EXPECT_EQ(js.headers.get("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(get(tree, "assets/style.css").headers.get("Content-Type"), "text/css; charset=utf-8");
  EXPECT_EQ(http::contentTypeFor("x.unknownext"), "application/octet-stream");
}

TEST(StaticFiles, ConditionalRequests) {
  http::FileTree tree{util::EmbeddedFiles(kFiles)};
  std::string etag = get(tree, "index.html").headers.get("ETag");
  ASSERT_FALSE(etag.empty());
  EXPECT_EQ(get(tree, "index.html", {{"If-None-Match", etag}}).status, 304);
  EXPECT_EQ(get(tree, "index.html", {{"If-None-Match", "W/" + etag}}).status, 304);
  EXPECT_EQ(get(tree, "index.html", {{"If-None-Match", "\"other\""}}).status, 200);
  EXPECT_EQ(get(tree, "index.html", {{"If-Match", "\"other\""}}).status, 412);
}

TEST(StaticFiles, Ranges) {
  http::FileTree tree{util::EmbeddedFiles(kFiles)};
  struct Case {
    const char* range;
    int status;
    const char* body;
    const char* contentRange;
  } cases[] = {
      {"bytes=0-5", 206, "<html>", "bytes 0-5/18"},
      {"bytes=6-", 206, "start</html>", "bytes 6-17/18"},
      {"bytes=-7", 206, "</html>", "bytes 11-17/18"},
      {"bytes=10-999", 206, "t</html>", "bytes 10-17/18"},
      {"bytes=18-", 416, "invalid range: failed to overlap\n", "bytes */18"},
      {"bytes=0-1,3-4", 200, "<html>start</html>", ""},
  };
  for (const Case& c : cases) {
    Served s = get(tree, "index.html", {{"Range", c.range}});
    EXPECT_EQ(s.status, c.status) << c.range;
    EXPECT_EQ(s.body, c.body) << c.range;
    EXPECT_EQ(s.headers.get("Content-Range"), c.contentRange) << c.range;
  }
  // A stale If-Range gets the whole file.
  EXPECT_EQ(get(tree, "index.html", {{"Range", "bytes=0-1"}, {"If-Range", "\"old\""}}).status, 200);
}

TEST(StaticFiles, FolderIsListed) {
  http::FileTree tree{util::EmbeddedFiles(kFiles)};
  EXPECT_TRUE(tree.isFolder("assets"));
  EXPECT_FALSE(tree.isFolder("asset"));
  Served s = get(tree, "assets");
  EXPECT_EQ(s.status, 200);
  EXPECT_NE(s.body.find("<a href=\"/assets/app.js\">app.js</a>"), std::string::npos);
}

}  // namespace
