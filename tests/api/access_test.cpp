// The access layer: route levels, the bootstrap rule and the full matrix of
// routes × callers through the real request handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/authz.h"
#include "app_fixture.h"

namespace {

using api_test::AppFixture;
using api_test::Json;
using api_test::Reply;

struct Route {
  const char* method;
  const char* path;
  int level;
};

// Every route of the system with the level it needs (ids name no record,
// so admitted writes change nothing).
const std::vector<Route>& routes() {
  static const std::vector<Route> table = {
      {"GET", "/api/health", 0},
      {"POST", "/api/auth/login", 0},
      {"POST", "/api/auth/set-secret", 0},
      {"POST", "/api/auth/logout", 0},
      {"GET", "/api/auth/me", 0},
      {"GET", "/api/users", 0},

      {"GET", "/api/tree", 1},
      {"GET", "/api/products", 1},
      {"GET", "/api/operations?productId=1", 1},
      {"GET", "/api/characteristics?operationId=1", 1},
      {"GET", "/api/characteristics/999999", 1},
      {"GET", "/api/instruments", 1},
      {"GET", "/api/config", 1},
      {"POST", "/api/protocol/next", 1},
      {"POST", "/api/compute", 1},
      {"POST", "/api/detect", 1},
      {"POST", "/api/msa/grr", 1},
      {"POST", "/api/msa/bias", 1},
      {"POST", "/api/msa/linearity", 1},
      {"POST", "/api/msa/type1", 1},
      {"POST", "/api/msa/stability", 1},
      {"POST", "/api/report/xlsx", 1},
      {"POST", "/api/report/grr", 1},
      {"GET", "/api/sessions/draft", 1},
      {"POST", "/api/sessions", 1},
      {"PUT", "/api/sessions/999999", 1},
      {"POST", "/api/protocols", 1},
      {"GET", "/api/protocols", 1},
      {"GET", "/api/protocols/summary", 1},
      {"GET", "/api/protocols/12", 1},
      {"GET", "/api/events", 1},
      {"POST", "/api/events", 1},
      {"DELETE", "/api/events/999999", 1},

      {"POST", "/api/products", 2},
      {"PUT", "/api/products/999999", 2},
      {"DELETE", "/api/products/999999", 2},
      {"POST", "/api/operations", 2},
      {"PUT", "/api/operations/999999", 2},
      {"DELETE", "/api/operations/999999", 2},
      {"POST", "/api/characteristics", 2},
      {"PUT", "/api/characteristics/999999", 2},
      {"DELETE", "/api/characteristics/999999", 2},
      {"POST", "/api/instruments", 2},
      {"PUT", "/api/instruments/999999", 2},
      {"DELETE", "/api/instruments/999999", 2},
      {"PUT", "/api/config", 2},
      {"GET", "/api/audit", 2},
      {"POST", "/api/report/summary", 2},

      {"POST", "/api/users", 3},
      {"PUT", "/api/users/999999", 3},
      {"DELETE", "/api/users/999999", 3},
      {"POST", "/api/auth/reset/999999", 3},
      {"GET", "/api/backup", 3},
      {"GET", "/api/backup/info", 3},
      {"POST", "/api/restore", 3},
      {"POST", "/api/protocols/12/void", 3},
      {"POST", "/api/protocols/12/unvoid", 3},
  };
  return table;
}

std::string pathOf(const char* target) {
  std::string t = target;
  return t.substr(0, t.find('?'));
}

TEST(RouteLevel, EveryRouteOfTheSystem) {
  for (const Route& r : routes())
    EXPECT_EQ(api::routeLevel(r.method, pathOf(r.path)), r.level) << r.method << " " << r.path;
}

TEST(RouteLevel, RulesApplyToPathsWithoutRoutesToo) {
  const struct {
    const char* method;
    const char* path;
    int level;
  } cases[] = {
      {"PATCH", "/api/products", 2},  // not GET on a catalogue prefix
      {"HEAD", "/api/users", 3},      // only GET lists users openly
      {"GET", "/api/users/5", 3},
      {"GET", "/api/usersX", 3},         // prefix rule
      {"GET", "/api/auth/me/extra", 0},  // prefix rule
      {"GET", "/api/auth/reset/5", 3},
      {"GET", "/api/backupX", 3},
      {"GET", "/api/restore", 3},
      {"GET", "/api/restore/x", 1},          // exact rule
      {"GET", "/api/protocols/12/void", 1},  // voiding needs POST
      {"GET", "/api/config", 1},
      {"DELETE", "/api/config", 2},
      {"POST", "/api/config/x", 1},
      {"PUT", "/api/audit", 2},
      {"GET", "/api/audit/x", 1},
      {"GET", "/api/whatever", 1},
      {"GET", "/api/health/x", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(api::routeLevel(c.method, c.path), c.level) << c.method << " " << c.path;
}

TEST(RouteLevel, VoidingPaths) {
  const struct {
    const char* path;
    bool voiding;
  } cases[] = {
      {"/api/protocols/12/void", true}, {"/api/protocols/12/unvoid", true},   {"/api/protocols/x/void", true},
      {"/api/protocols//void", false},  {"/api/protocols/12/void/", false},   {"/api/protocols/12/voids", false},
      {"/api/protocols/void", false},   {"/api/protocols/12/13/void", false}, {"/api/protocolsX/12/void", false},
  };
  for (const auto& c : cases) EXPECT_EQ(api::isProtocolVoidPath(c.path), c.voiding) << c.path;
}

TEST(RoleLevel, KnownRolesAndAnythingElse) {
  EXPECT_EQ(api::roleLevel("admin"), 3);
  EXPECT_EQ(api::roleLevel("engineer"), 2);
  EXPECT_EQ(api::roleLevel("controller"), 1);
  EXPECT_EQ(api::roleLevel("Admin"), 1);
  EXPECT_EQ(api::roleLevel(""), 1);
}

// Callers of the matrix.
enum class Caller { None, Dead, Deactivated, Controller, Engineer, Admin };

const char* callerName(Caller c) {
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
  std::string verdict(const Reply& r) {
    const std::string e = r.error();
    if ((r.status == 401 && (e == api::kNeedSignInText || e == api::kSessionEndedText)) ||
        (r.status == 403 && e == api::kForbiddenText))
      return std::to_string(r.status) + " " + e;
    return "";
  }

  std::string expected(const Route& route, Caller c, bool bootstrap) {
    if (route.level == 0) return "";
    const bool usersCreate = std::string(route.method) == "POST" && std::string(route.path) == "/api/users";
    if (bootstrap && (route.level <= 2 || usersCreate)) return "";
    int callerLevel = 0;
    switch (c) {
      case Caller::None:
        return "401 " + std::string(api::kNeedSignInText);
      case Caller::Dead:
      case Caller::Deactivated:
        return "401 " + std::string(api::kSessionEndedText);
      case Caller::Controller:
        callerLevel = 1;
        break;
      case Caller::Engineer:
        callerLevel = 2;
        break;
      case Caller::Admin:
        callerLevel = 3;
        break;
    }
    return callerLevel < route.level ? "403 " + std::string(api::kForbiddenText) : "";
  }

  void runMatrix(bool bootstrap) {
    const int64_t controller = addUser("Контролёр", "controller").ID;
    const int64_t engineer = addUser("Инженер", "engineer").ID;
    const int64_t deactivated = addUser("Уволенный", "engineer", false).ID;
    int64_t admin = 0;
    if (!bootstrap) admin = addUser("Администратор", "admin").ID;

    std::vector<Caller> callers = {Caller::None, Caller::Dead, Caller::Deactivated, Caller::Controller,
                                   Caller::Engineer};
    if (!bootstrap) callers.push_back(Caller::Admin);

    for (const Route& route : routes()) {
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
            cookie = sessionFor(deactivated);
            break;
          case Caller::Controller:
            cookie = sessionFor(controller);
            break;
          case Caller::Engineer:
            cookie = sessionFor(engineer);
            break;
          case Caller::Admin:
            cookie = sessionFor(admin);
            break;
        }
        Reply r = send({route.method, route.path, "", cookie, {}});
        EXPECT_EQ(verdict(r), expected(route, c, bootstrap))
            << route.method << " " << route.path << " as " << callerName(c) << (bootstrap ? " (bootstrap)" : "")
            << " → " << r.status << " " << r.raw.substr(0, 200);
      }
    }
  }
};

TEST_F(AccessMatrix, AfterBootstrap) { runMatrix(false); }

TEST_F(AccessMatrix, DuringBootstrap) { runMatrix(true); }

TEST_F(AppFixture, BootstrapCreatesTheFirstAdministratorThenCloses) {
  // Empty user table: users and catalogue writes are open, administrator
  // functions are not.
  Reply first = post("/api/users", {{"name", "Администратор"}, {"role", "admin"}});
  ASSERT_EQ(first.status, 201) << first.raw;
  // The flag is set by the next guarded request that finds the administrator.
  EXPECT_EQ(post("/api/products", {{"name", "Вал"}}).status, 401);
  EXPECT_EQ(post("/api/users", {{"name", "Второй"}, {"role", "admin"}}).error(), api::kNeedSignInText);
}

TEST_F(AppFixture, BootstrapOpensWritesButNotAdministratorFunctions) {
  Reply product = post("/api/products", {{"name", "Вал"}});
  EXPECT_EQ(product.status, 201) << product.raw;
  Reply backup = get("/api/backup");
  EXPECT_EQ(backup.status, 401);
  EXPECT_EQ(backup.error(), api::kNeedSignInText);
  // Still open: no administrator yet.
  EXPECT_EQ(post("/api/products", {{"name", "Ось"}}).status, 201);
}

TEST_F(AppFixture, BootstrapFlagStaysSetOnceAnAdministratorWasSeen) {
  const int64_t admin = addUser("Администратор", "admin").ID;
  EXPECT_EQ(post("/api/products", {{"name", "Вал"}}).status, 401);
  // Gone behind the store's back: the access layer does not reopen.
  exec("DELETE FROM users WHERE id = " + std::to_string(admin));
  EXPECT_EQ(post("/api/products", {{"name", "Вал"}}).status, 401);
}

TEST_F(AppFixture, BootstrapAttachesASessionUserWhenThereIsOne) {
  const int64_t engineer = addUser("Инженер", "engineer").ID;
  Reply r = send({"POST",
                  "/api/products",
                  Json{{"name", "Вал"}}.dump(),
                  sessionFor(engineer),
                  {{"X-User-Name",
                    "%D0%9F%D0%B5%D1%80%D0%B2%D0%B8%D1%87%D0%BD%D0%B0%D1%8F+%D0%BD%D0%B0%D1%81%D1%82"
                    "%D1%80%D0%BE%D0%B9%D0%BA%D0%B0"}}});
  ASSERT_EQ(r.status, 201);
  send({"POST",
        "/api/products",
        Json{{"name", "Ось"}}.dump(),
        "",
        {{"X-User-Name",
          "%D0%9F%D0%B5%D1%80%D0%B2%D0%B8%D1%87%D0%BD%D0%B0%D1%8F+%D0%BD%D0%B0%D1%81%D1%82"
          "%D1%80%D0%BE%D0%B9%D0%BA%D0%B0"}}});
  auto trail = audit("product");
  ASSERT_EQ(trail.size(), 2u);
  EXPECT_EQ(trail[1].Actor, "Инженер");
  // Nobody signed in: the header's name is only a claim and is marked so.
  EXPECT_EQ(trail[0].Actor, "Первичная настройка (не подтверждено входом)");
}

TEST_F(AppFixture, NonAPIPathsPassWithoutAnyCheck) {
  addUser("Администратор", "admin");
  EXPECT_EQ(get("/journal").status, 200);
  EXPECT_EQ(get("/").status, 200);
  // A method no route serves passes the access layer by its level and then
  // reaches the interface, not a JSON error.
  const int64_t engineer = addUser("Инженер", "engineer").ID;
  Reply patch = send({"PATCH", "/api/products", "", sessionFor(engineer), {}});
  EXPECT_EQ(patch.status, 200);
  EXPECT_EQ(patch.headers.get("Content-Type"), "text/html; charset=utf-8");
}

TEST_F(AppFixture, OnlyTheFirstSessionCookieCounts) {
  addUser("Администратор", "admin");
  const int64_t engineer = addUser("Инженер", "engineer").ID;
  const std::string live = sessionFor(engineer);
  Reply deadFirst = send({"GET", "/api/products", "", "", {{"Cookie", "spc_session=dead; spc_session=" + live}}});
  EXPECT_EQ(deadFirst.error(), api::kSessionEndedText);
  Reply liveFirst = send({"GET", "/api/products", "", "", {{"Cookie", "spc_session=" + live + "; spc_session=dead"}}});
  EXPECT_EQ(liveFirst.status, 200);
}

TEST_F(AppFixture, ExpiredSessionsAreRefused) {
  addUser("Администратор", "admin");
  const int64_t engineer = addUser("Инженер", "engineer").ID;
  const std::string expired = sessionFor(engineer, -1);
  Reply guarded = get("/api/products", expired);
  EXPECT_EQ(guarded.status, 401);
  EXPECT_EQ(guarded.error(), api::kSessionEndedText);
  EXPECT_EQ(get("/api/auth/me", expired).error(), "сессия истекла");
  EXPECT_EQ(get("/api/products", sessionFor(engineer, 2)).status, 200);
}

TEST_F(AppFixture, DeactivationAndRoleChangesApplyAtTheNextRequest) {
  const int64_t admin = addUser("Администратор", "admin").ID;
  const int64_t engineer = addUser("Инженер", "engineer").ID;
  const std::string adminCookie = sessionFor(admin);
  const std::string engineerCookie = sessionFor(engineer);

  EXPECT_EQ(post("/api/products", {{"name", "Вал"}}, engineerCookie).status, 201);
  ASSERT_EQ(put("/api/users/" + std::to_string(engineer),
                {{"name", "Инженер"}, {"role", "controller"}, {"active", true}}, adminCookie)
                .status,
            200);
  EXPECT_EQ(post("/api/products", {{"name", "Ось"}}, engineerCookie).error(), api::kForbiddenText);
  EXPECT_EQ(get("/api/products", engineerCookie).status, 200);

  ASSERT_EQ(
      put("/api/users/" + std::to_string(engineer), {{"name", "Инженер"}, {"role", "controller"}}, adminCookie).status,
      200);
  Reply after = get("/api/products", engineerCookie);
  EXPECT_EQ(after.status, 401);
  EXPECT_EQ(after.error(), api::kSessionEndedText);
  EXPECT_EQ(get("/api/auth/me", engineerCookie).error(), "сессия истекла");
}

}  // namespace
