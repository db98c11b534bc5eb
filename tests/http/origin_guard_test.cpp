#include "http/origin_guard.h"

#include <gtest/gtest.h>

namespace {

TEST(OriginGuard, RefusesWritesToTheAPIFromAnotherSite) {
  struct Case {
    const char* Method;
    const char* Target;
    std::vector<const char*> Origins;
    const char* Host;
    bool Refused;
  } cases[] = {
      {"POST", "/api/protocols", {"http://evil.example"}, "kvarta:8080", true},
      {"DELETE", "/api/products/1", {"http://evil.example"}, "kvarta:8080", true},
      {"post", "/api/protocols", {"http://evil.example"}, "kvarta:8080", true},
      {"POST", "/api/protocols", {"null"}, "kvarta:8080", true},
      {"POST", "/api/protocols", {"http://kvarta:8081"}, "kvarta:8080", true},
      {"POST", "/api/protocols", {"http://127.0.0.1:8080"}, "localhost:8080", true},
      {"POST", "/api/protocols", {"http://kvarta:8080/x"}, "kvarta:8080", true},
      {"POST", "/api/protocols", {"kvarta:8080"}, "kvarta:8080", true},
      {"POST", "/api/protocols", {"http://kvarta:8080", "http://evil.example"}, "kvarta:8080", true},
      {"POST", "/api/protocols", {"http://kvarta:8080"}, "", true},
      {"POST", "/x/../api/protocols", {"http://evil.example"}, "kvarta:8080", true},
      {"PUT", "/api", {"http://evil.example"}, "kvarta:8080", true},
      // Same site, no Origin, safe methods, paths outside the API.
      {"POST", "/api/protocols", {"http://kvarta:8080"}, "kvarta:8080", false},
      {"POST", "/api/protocols", {"http://KVARTA:8080"}, "kvarta:8080", false},
      {"POST", "/api/protocols", {"https://kvarta:8080"}, "kvarta:8080", false},
      {"POST", "/api/protocols", {"http://kvarta"}, "kvarta:80", false},
      {"POST", "/api/protocols", {"http://[::1]:8080"}, "[::1]:8080", false},
      {"POST", "/api/protocols", {}, "kvarta:8080", false},
      {"GET", "/api/protocols", {"http://evil.example"}, "kvarta:8080", false},
      {"HEAD", "/api/protocols", {"http://evil.example"}, "kvarta:8080", false},
      {"OPTIONS", "/api/protocols", {"null"}, "kvarta:8080", false},
      {"POST", "/journal", {"http://evil.example"}, "kvarta:8080", false},
      {"POST", "/apiary", {"http://evil.example"}, "kvarta:8080", false},
  };
  for (const Case& c : cases) {
    bool called = false;
    auto h = http::OriginGuard([&](http::ResponseWriter& w, http::Request&) {
      called = true;
      w.WriteHeader(204);
    });
    http::Request r = http::Request::Make(c.Method, c.Target, "{}");
    if (*c.Host) r.HeaderFields.Add("Host", c.Host);
    for (const char* o : c.Origins) r.HeaderFields.Add("Origin", o);
    http::BufferedResponse w;
    h(w, r);
    std::string what = std::string(c.Method) + " " + c.Target + " " + c.Host;
    EXPECT_EQ(called, !c.Refused) << what;
    if (c.Refused) {
      EXPECT_EQ(w.Status(), 403) << what;
      EXPECT_EQ(w.HeaderFields().Get("Content-Type"), "application/json; charset=utf-8");
      EXPECT_EQ(w.Body(), R"({"error":"запрос с другого сайта отклонён"})");
    } else {
      EXPECT_EQ(w.Status(), 204) << what;
    }
  }
}

}  // namespace
