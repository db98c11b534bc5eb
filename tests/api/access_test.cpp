// The access layer: the access every route declares against the system's
// rules, the full matrix of the route table × callers through the real
// request handler, the bootstrap rule, and the JSON answers for API requests
// no route serves.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "api/authz.h"
#include "app_fixture.h"

namespace {

using api::Access;
using api_test::AppFixture;
using api_test::Json;
using api_test::Reply;

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The access rules as the system states them, by method and path: the
// oracle every declared access is checked against. The first rule that
// applies wins.
Access ExpectedAccess(std::string_view method, std::string_view path) {
  auto any = [&](std::initializer_list<std::string_view> prefixes) {
    for (std::string_view p : prefixes)
      if (StartsWith(path, p)) return true;
    return false;
  };
  // Voiding: "/api/protocols/", at least one character, "/", then exactly
  // "void" or "unvoid".
  auto voiding = [&] {
    if (!StartsWith(path, "/api/protocols/")) return false;
    std::string_view rest = path.substr(std::string_view("/api/protocols/").size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0) return false;
    return rest.substr(slash + 1) == "void" || rest.substr(slash + 1) == "unvoid";
  };
  if (!StartsWith(path, "/api/")) return Access::Open;  // the interface
  if (path == "/api/health") return Access::Open;
  if (any({"/api/auth/login", "/api/auth/set-secret", "/api/auth/logout", "/api/auth/me"})) return Access::Open;
  if (method == "GET" && path == "/api/users") return Access::Open;
  if (any({"/api/users", "/api/auth/reset/", "/api/backup"}) || path == "/api/restore") return Access::Admin;
  if (method == "POST" && voiding()) return Access::Admin;
  if (path == "/api/audit/verify") return Access::Admin;
  if (method != "GET" && (any({"/api/products", "/api/operations", "/api/characteristics", "/api/instruments",
                               "/api/import/aqdef/", "/api/baselines/"}) ||
                          path == "/api/config"))
    return Access::Engineer;
  if (path == "/api/audit" || path == "/api/audit/export" || path == "/api/report/summary" ||
      any({"/api/verification"}))
    return Access::Engineer;
  return Access::SignedIn;
}

// One request the route table stands for: a route, a method it serves and a
// path it matches (ids name no record, so admitted writes change nothing).
struct Probe {
  std::string Pattern;
  std::string Method;
  std::string Path;
  api::Access Access;  // as the route declares it
};

// A path the pattern matches: each {name} becomes 999999, a subtree gets
// one more segment.
std::string SamplePath(const http::RouteTable::Pattern& p) {
  std::string path;
  for (const std::string& seg : p.Segments) path += "/" + (seg.front() == '{' ? std::string("999999") : seg);
  if (p.Subtree) path += "/x";
  return path;
}

// Every route of the application, with each method it is the one to serve
// (a method-less route: each of GET, POST, PUT, DELETE that no route of a
// method takes from it). Fails the test for a route that serves nothing.
std::vector<Probe> Probes(const api::Routes& routes) {
  std::vector<Probe> out;
  const auto& patterns = routes.Patterns();
  for (size_t i = 0; i < patterns.size(); ++i) {
    const auto& p = patterns[i];
    const std::string path = SamplePath(p);
    std::vector<std::string> methods = {p.Method};
    if (p.Method.empty()) methods = {"GET", "POST", "PUT", "DELETE"};
    bool serves = false;
    for (const std::string& method : methods) {
      const http::RouteTable::Match m = routes.Lookup(method, path);
      if (m.Route != i || !m.Allow.empty()) continue;
      out.push_back({p.Text, method, path, routes.TagAt(i)});
      serves = true;
    }
    EXPECT_TRUE(serves) << p.Text << " serves no request";
  }
  return out;
}

int Rank(Access a) { return static_cast<int>(a); }

TEST_F(AppFixture, EveryRouteDeclaresTheAccessTheRulesGive) {
  const std::vector<Probe> all = Probes(app->Routes());
  EXPECT_GE(all.size(), 60u);
  for (const Probe& p : all)
    EXPECT_EQ(Rank(p.Access), Rank(ExpectedAccess(p.Method, p.Path))) << p.Pattern << " as " << p.Method;
}

TEST(RoleAccess, KnownRolesAndAnythingElse) {
  const struct {
    const char* Role;
    api::Access Access;
  } cases[] = {{"admin", Access::Admin},
               {"engineer", Access::Engineer},
               {"controller", Access::SignedIn},
               {"Admin", Access::SignedIn},
               {"", Access::SignedIn}};
  for (const auto& c : cases) EXPECT_EQ(Rank(api::RoleAccess(c.Role)), Rank(c.Access)) << c.Role;
}

// Callers of the matrix.
enum class Caller { None, Dead, Deactivated, Controller, Engineer, Admin };

const char* CallerName(Caller c) {
  switch (c) {
    case Caller::None:
      return "no cookie";
    case Caller::Dead:
      return "dead session";
    case Caller::Deactivated:
      return "deactivated user";
    case Caller::Controller:
      return "controller";
    case Caller::Engineer:
      return "engineer";
    case Caller::Admin:
      return "admin";
  }
  return "";
}

class AccessMatrix : public AppFixture {
 protected:
  // The access layer's verdict as the client sees it: "" when admitted,
  // else "<status> <text>".
  std::string Verdict(const Reply& r) {
    const std::string e = r.error();
    if ((r.Status == 401 && (e == api::kNeedSignInText || e == api::kSessionEndedText)) ||
        (r.Status == 403 && e == api::kForbiddenText))
      return std::to_string(r.Status) + " " + e;
    return "";
  }

  // What the rules give the caller for the probe's request (not what the
  // route declares: a wrong declaration fails here too).
  std::string Expected(const Probe& probe, Caller c, bool bootstrap) {
    const Access need = ExpectedAccess(probe.Method, probe.Path);
    if (need == Access::Open) return "";
    const bool usersCreate = probe.Method == "POST" && probe.Path == "/api/users";
    if (bootstrap && (need <= Access::Engineer || usersCreate)) return "";
    Access caller = Access::Open;
    switch (c) {
      case Caller::None:
        return "401 " + std::string(api::kNeedSignInText);
      case Caller::Dead:
      case Caller::Deactivated:
        return "401 " + std::string(api::kSessionEndedText);
      case Caller::Controller:
        caller = Access::SignedIn;
        break;
      case Caller::Engineer:
        caller = Access::Engineer;
        break;
      case Caller::Admin:
        caller = Access::Admin;
        break;
    }
    return caller < need ? "403 " + std::string(api::kForbiddenText) : "";
  }

  void RunMatrix(bool bootstrap) {
    const int64_t controller = AddUser("Контролёр", "controller").ID;
    const int64_t engineer = AddUser("Инженер", "engineer").ID;
    const int64_t deactivated = AddUser("Уволенный", "engineer", false).ID;
    int64_t admin = 0;
    if (!bootstrap) admin = AddUser("Администратор", "admin").ID;

    std::vector<Caller> callers = {Caller::None, Caller::Dead, Caller::Deactivated, Caller::Controller,
                                   Caller::Engineer};
    if (!bootstrap) callers.push_back(Caller::Admin);

    for (const Probe& probe : Probes(app->Routes())) {
      for (Caller c : callers) {
        // A fresh session per request: sign-out ends the one it is sent with.
        std::string cookie;
        switch (c) {
          case Caller::None:
            break;
          case Caller::Dead:
            cookie = std::string(64, 'a');
            break;
          case Caller::Deactivated:
            cookie = SessionFor(deactivated);
            break;
          case Caller::Controller:
            cookie = SessionFor(controller);
            break;
          case Caller::Engineer:
            cookie = SessionFor(engineer);
            break;
          case Caller::Admin:
            cookie = SessionFor(admin);
            break;
        }
        Reply r = Send({probe.Method, probe.Path, "", cookie, {}});
        EXPECT_EQ(Verdict(r), Expected(probe, c, bootstrap))
            << probe.Method << " " << probe.Path << " as " << CallerName(c) << (bootstrap ? " (bootstrap)" : "")
            << " → " << r.Status << " " << r.Raw.substr(0, 200);
      }
    }
  }
};

TEST_F(AccessMatrix, AfterBootstrap) { RunMatrix(false); }

TEST_F(AccessMatrix, DuringBootstrap) { RunMatrix(true); }

TEST_F(AppFixture, BootstrapCreatesTheFirstAdministratorThenCloses) {
  // Empty user table: users and catalogue writes are open, administrator
  // functions are not.
  Reply first = Post("/api/users", {{"name", "Администратор"}, {"role", "admin"}});
  ASSERT_EQ(first.Status, 201) << first.Raw;
  // The flag is set by the next guarded request that finds the administrator.
  EXPECT_EQ(Post("/api/products", {{"name", "Вал"}}).Status, 401);
  EXPECT_EQ(Post("/api/users", {{"name", "Второй"}, {"role", "admin"}}).error(), api::kNeedSignInText);
}

TEST_F(AppFixture, BootstrapOpensWritesButNotAdministratorFunctions) {
  Reply product = Post("/api/products", {{"name", "Вал"}});
  EXPECT_EQ(product.Status, 201) << product.Raw;
  Reply backup = Get("/api/backup");
  EXPECT_EQ(backup.Status, 401);
  EXPECT_EQ(backup.error(), api::kNeedSignInText);
  // Still open: no administrator yet.
  EXPECT_EQ(Post("/api/products", {{"name", "Ось"}}).Status, 201);
}

TEST_F(AppFixture, BootstrapFlagStaysSetOnceAnAdministratorWasSeen) {
  const int64_t admin = AddUser("Администратор", "admin").ID;
  EXPECT_EQ(Post("/api/products", {{"name", "Вал"}}).Status, 401);
  // Gone behind the store's back: the access layer does not reopen.
  Exec("DELETE FROM users WHERE id = " + std::to_string(admin));
  EXPECT_EQ(Post("/api/products", {{"name", "Вал"}}).Status, 401);
}

TEST_F(AppFixture, BootstrapAttachesASessionUserWhenThereIsOne) {
  const int64_t engineer = AddUser("Инженер", "engineer").ID;
  Reply r = Send({"POST",
                  "/api/products",
                  Json{{"name", "Вал"}}.dump(),
                  SessionFor(engineer),
                  {{"X-User-Name",
                    "%D0%9F%D0%B5%D1%80%D0%B2%D0%B8%D1%87%D0%BD%D0%B0%D1%8F+%D0%BD%D0%B0%D1%81%D1%82"
                    "%D1%80%D0%BE%D0%B9%D0%BA%D0%B0"}}});
  ASSERT_EQ(r.Status, 201);
  Send({"POST",
        "/api/products",
        Json{{"name", "Ось"}}.dump(),
        "",
        {{"X-User-Name",
          "%D0%9F%D0%B5%D1%80%D0%B2%D0%B8%D1%87%D0%BD%D0%B0%D1%8F+%D0%BD%D0%B0%D1%81%D1%82"
          "%D1%80%D0%BE%D0%B9%D0%BA%D0%B0"}}});
  auto trail = Audit("product");
  ASSERT_EQ(trail.size(), 2u);
  EXPECT_EQ(trail[1].Actor, "Инженер");
  // Nobody signed in: the header's name is only a claim and is marked so.
  EXPECT_EQ(trail[0].Actor, "Первичная настройка (не подтверждено входом)");
}

TEST_F(AppFixture, NonAPIPathsPassWithoutAnyCheck) {
  AddUser("Администратор", "admin");
  for (const char* method : {"GET", "POST", "PATCH"})
    for (const char* target : {"/", "/journal", "/api", "/apix/products"}) {
      Reply r = Send({method, target, "", "", {}});
      EXPECT_EQ(r.Status, 200) << method << " " << target;
      EXPECT_EQ(r.HeaderFields.Get("Content-Type"), "text/html; charset=utf-8") << method << " " << target;
    }
}

// API requests no route serves answer in JSON once the caller may know:
// 404 after the session check, 405 (with Allow) only to who may use every
// method of the path. Method-less routes still answer other methods
// themselves.
TEST_F(AppFixture, UnknownAPIPathsAndMethodsAnswerInJSONAfterTheAccessCheck) {
  const std::string admin = SessionFor(AddUser("Администратор", "admin").ID);
  const std::string engineer = SessionFor(AddUser("Инженер", "engineer").ID);
  const std::string controller = SessionFor(AddUser("Контролёр", "controller").ID);
  const std::string need = std::string(api::kNeedSignInText), forbidden = std::string(api::kForbiddenText),
                    none = std::string(api::kNoRouteText), method = std::string(api::kMethodNotAllowedText);
  const struct {
    const char* Method;
    const char* Target;
    std::string Cookie;
    int Status;
    std::string Error;
    const char* Allow;
  } cases[] = {
      {"GET", "/api/whatever", "", 401, need, ""},
      {"GET", "/api/whatever", controller, 404, none, ""},
      {"POST", "/api/", controller, 404, none, ""},
      {"GET", "/api/audit/x", engineer, 404, none, ""},
      {"GET", "/api/protocols/", controller, 404, none, ""},  // {id} needs a segment
      {"PATCH", "/api/products", "", 401, need, ""},
      {"PATCH", "/api/products", controller, 403, forbidden, ""},  // POST is for engineers
      {"PATCH", "/api/products", engineer, 405, method, "GET, POST"},
      {"GET", "/api/products/999999", engineer, 405, method, "PUT, DELETE"},
      {"PATCH", "/api/sessions/999999", controller, 405, method, "PUT"},
      {"DELETE", "/api/backup", engineer, 403, forbidden, ""},
      {"DELETE", "/api/backup", admin, 405, method, "GET"},
      {"PATCH", "/api/users", "", 401, need, ""},  // the open GET does not open the path
      {"PATCH", "/api/users", admin, 405, method, "GET, POST"},
      {"GET", "/api/protocols/12/void", controller, 403, forbidden, ""},
      {"GET", "/api/protocols/12/void", admin, 405, method, "POST"},
      {"GET", "/api/compute", controller, 405, "поддерживается только POST", ""},
      {"DELETE", "/api/config", engineer, 405, "поддерживаются GET и PUT", "GET, PUT"},
  };
  for (const auto& c : cases) {
    Reply r = Send({c.Method, c.Target, "", c.Cookie, {}});
    EXPECT_EQ(r.Status, c.Status) << c.Method << " " << c.Target << " → " << r.Raw;
    EXPECT_EQ(r.error(), c.Error) << c.Method << " " << c.Target;
    EXPECT_EQ(r.HeaderFields.Get("Allow"), c.Allow) << c.Method << " " << c.Target;
    EXPECT_EQ(r.HeaderFields.Get("Content-Type"), "application/json; charset=utf-8") << c.Method << " " << c.Target;
  }
  // An unclean path needs the access of the route it leads to, then is
  // redirected there.
  EXPECT_EQ(Get("/api//backup", engineer).error(), forbidden);
  Reply redirected = Get("/api//backup", admin);
  EXPECT_EQ(redirected.Status, 301);
  EXPECT_EQ(redirected.HeaderFields.Get("Location"), "/api/backup");
}

TEST_F(AppFixture, UnknownAPIPathsDuringBootstrapAnswer404) {
  Reply r = Get("/api/whatever");
  EXPECT_EQ(r.Status, 404);
  EXPECT_EQ(r.error(), api::kNoRouteText);
  EXPECT_EQ(Get("/api/backup/x").error(), api::kNoRouteText);
  EXPECT_EQ(Send({"DELETE", "/api/backup", "", "", {}}).error(), api::kNeedSignInText);
}

TEST_F(AppFixture, OnlyTheFirstSessionCookieCounts) {
  AddUser("Администратор", "admin");
  const int64_t engineer = AddUser("Инженер", "engineer").ID;
  const std::string live = SessionFor(engineer);
  Reply deadFirst = Send({"GET", "/api/products", "", "", {{"Cookie", "spc_session=dead; spc_session=" + live}}});
  EXPECT_EQ(deadFirst.error(), api::kSessionEndedText);
  Reply liveFirst = Send({"GET", "/api/products", "", "", {{"Cookie", "spc_session=" + live + "; spc_session=dead"}}});
  EXPECT_EQ(liveFirst.Status, 200);
}

TEST_F(AppFixture, ExpiredSessionsAreRefused) {
  AddUser("Администратор", "admin");
  const int64_t engineer = AddUser("Инженер", "engineer").ID;
  const std::string expired = SessionFor(engineer, -1);
  Reply guarded = Get("/api/products", expired);
  EXPECT_EQ(guarded.Status, 401);
  EXPECT_EQ(guarded.error(), api::kSessionEndedText);
  EXPECT_EQ(Get("/api/auth/me", expired).error(), "сессия истекла");
  EXPECT_EQ(Get("/api/products", SessionFor(engineer, 2)).Status, 200);
}

TEST_F(AppFixture, DeactivationAndRoleChangesApplyAtTheNextRequest) {
  const int64_t admin = AddUser("Администратор", "admin").ID;
  const int64_t engineer = AddUser("Инженер", "engineer").ID;
  const std::string adminCookie = SessionFor(admin);
  const std::string engineerCookie = SessionFor(engineer);

  EXPECT_EQ(Post("/api/products", {{"name", "Вал"}}, engineerCookie).Status, 201);
  ASSERT_EQ(Put("/api/users/" + std::to_string(engineer),
                {{"name", "Инженер"}, {"role", "controller"}, {"active", true}}, adminCookie)
                .Status,
            200);
  EXPECT_EQ(Post("/api/products", {{"name", "Ось"}}, engineerCookie).error(), api::kForbiddenText);
  EXPECT_EQ(Get("/api/products", engineerCookie).Status, 200);

  ASSERT_EQ(
      Put("/api/users/" + std::to_string(engineer), {{"name", "Инженер"}, {"role", "controller"}}, adminCookie).Status,
      200);
  Reply after = Get("/api/products", engineerCookie);
  EXPECT_EQ(after.Status, 401);
  EXPECT_EQ(after.error(), api::kSessionEndedText);
  EXPECT_EQ(Get("/api/auth/me", engineerCookie).error(), "сессия истекла");
}

}  // namespace
