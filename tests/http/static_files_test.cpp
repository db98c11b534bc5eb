#include "http/static_files.h"

#include <gtest/gtest.h>

namespace {

const util::EmbeddedFile kFiles[] = {
    {"index.html", "<html>start</html>"},
    {"assets/app.js", "console.log('kvarta');"},
    {"assets/style.css", "body{}"},
};

struct Served {
  int Status;
  std::string Body;
  http::Headers HeaderFields;
};

Served Get(const http::FileTree& tree, std::string name, std::vector<std::pair<std::string, std::string>> hdrs = {}) {
  http::Request r = http::Request::Make("GET", "/" + name);
  for (auto& [k, v] : hdrs) r.HeaderFields.Add(k, v);
  http::BufferedResponse w;
  http::ServeTreeEntry(w, r, tree, name);
  return {w.Status(), w.Body(), w.HeaderFields()};
}

TEST(StaticFiles, ContentTypeByExtension) {
  http::FileTree tree{util::EmbeddedFiles(kFiles)};
  Served js = Get(tree, "assets/app.js");
  EXPECT_EQ(js.Status, 200);
  EXPECT_EQ(js.Body, "console.log('kvarta');");
  EXPECT_EQ(js.HeaderFields.Get("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(Get(tree, "assets/style.css").HeaderFields.Get("Content-Type"), "text/css; charset=utf-8");
  EXPECT_EQ(http::ContentTypeFor("x.unknownext"), "application/octet-stream");
}

TEST(StaticFiles, ConditionalRequests) {
  http::FileTree tree{util::EmbeddedFiles(kFiles)};
  std::string etag = Get(tree, "index.html").HeaderFields.Get("ETag");
  ASSERT_FALSE(etag.empty());
  EXPECT_EQ(Get(tree, "index.html", {{"If-None-Match", etag}}).Status, 304);
  EXPECT_EQ(Get(tree, "index.html", {{"If-None-Match", "W/" + etag}}).Status, 304);
  EXPECT_EQ(Get(tree, "index.html", {{"If-None-Match", "\"other\""}}).Status, 200);
  EXPECT_EQ(Get(tree, "index.html", {{"If-Match", "\"other\""}}).Status, 412);
}

TEST(StaticFiles, Ranges) {
  http::FileTree tree{util::EmbeddedFiles(kFiles)};
  struct Case {
    const char* Range;
    int Status;
    const char* Body;
    const char* ContentRange;
  } cases[] = {
      {"bytes=0-5", 206, "<html>", "bytes 0-5/18"},
      {"bytes=6-", 206, "start</html>", "bytes 6-17/18"},
      {"bytes=-7", 206, "</html>", "bytes 11-17/18"},
      {"bytes=10-999", 206, "t</html>", "bytes 10-17/18"},
      {"bytes=18-", 416, "invalid range: failed to overlap\n", "bytes */18"},
      {"bytes=0-1,3-4", 200, "<html>start</html>", ""},
  };
  for (const Case& c : cases) {
    Served s = Get(tree, "index.html", {{"Range", c.Range}});
    EXPECT_EQ(s.Status, c.Status) << c.Range;
    EXPECT_EQ(s.Body, c.Body) << c.Range;
    EXPECT_EQ(s.HeaderFields.Get("Content-Range"), c.ContentRange) << c.Range;
  }
  // A stale If-Range gets the whole file.
  EXPECT_EQ(Get(tree, "index.html", {{"Range", "bytes=0-1"}, {"If-Range", "\"old\""}}).Status, 200);
}

TEST(StaticFiles, FolderIsListed) {
  http::FileTree tree{util::EmbeddedFiles(kFiles)};
  EXPECT_TRUE(tree.IsFolder("assets"));
  EXPECT_FALSE(tree.IsFolder("asset"));
  Served s = Get(tree, "assets");
  EXPECT_EQ(s.Status, 200);
  EXPECT_NE(s.Body.find("<a href=\"/assets/app.js\">app.js</a>"), std::string::npos);
}

}  // namespace
