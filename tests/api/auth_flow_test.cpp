// Sign-in, first sign-in, sign-out, the throttle and the secret reset.
// Only the first-sign-in flow pays for real 64 MiB derivations; the other
// tests store secrets hashed with tiny Argon2id parameters, which the
// checker reads from the stored text.
#include <argon2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "api/audit.h"
#include "api/auth.h"
#include "api/authz.h"
#include "app_fixture.h"
#include "auth/token_hash.h"
#include "http/router.h"
#include "util/base64.h"
#include "util/clock.h"

namespace {

using api_test::AppFixture;
using api_test::Json;
using api_test::Reply;

// A stored secret with m=8 KiB, t=1, p=1: checked in microseconds.
std::string cheapHash(std::string_view secret, int version = 19) {
  const std::string salt = "0123456789abcdef";
  std::string key(32, '\0');
  EXPECT_EQ(argon2id_hash_raw(1, 8, 1, secret.data(), secret.size(), salt.data(), salt.size(), key.data(), key.size()),
            ARGON2_OK);
  return "argon2id$v=" + std::to_string(version) + "$m=8,t=1,p=1$" + util::base64EncodeRaw(salt) + "$" +
         util::base64EncodeRaw(key);
}

Json credentials(int64_t id, const std::string& secret) { return {{"userId", id}, {"secret", secret}}; }

// The session token of a Set-Cookie header that opens a session.
std::string tokenOf(const Reply& r) {
  static const std::regex kOpen("^spc_session=([0-9a-f]{64}); Path=/; Max-Age=43200; HttpOnly; SameSite=Lax$");
  std::smatch m;
  const std::string header = r.headers.get("Set-Cookie");
  if (!std::regex_match(header, m, kOpen)) {
    ADD_FAILURE() << "Set-Cookie: " << header;
    return "";
  }
  return m[1];
}

constexpr const char* kDeleteCookie = "spc_session=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax";

TEST_F(AppFixture, FirstSignInThenSignInAndOutWithASecretKeptAsTyped) {
  const store::User u = addUser("Петров", "controller");
  const std::string secret = "  1234  ";
  ::testing::internal::CaptureStderr();

  Reply first = post("/api/auth/set-secret", credentials(u.ID, secret));
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.body, (Json{{"id", u.ID}, {"name", "Петров"}, {"role", "controller"}, {"active", true}}));
  const std::string firstToken = tokenOf(first);
  auto stored = db->UserSecretHash(u.ID);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored->rfind("argon2id$v=19$m=65536,t=1,p=4$", 0), 0u) << *stored;
  EXPECT_EQ(get("/api/auth/me", firstToken).body, first.body);
  // Twelve hours from sign-in, to the second.
  std::vector<std::string> expiry;
  (void)store::StoreTestAccess::withConn(*db, [&](store::sqlite::Connection& c) -> util::Status {
    // Only the token's SHA-256 is stored, never the token itself.
    EXPECT_EQ(store::testing::column(c, "SELECT token_hash FROM auth_sessions WHERE token_hash = '" + firstToken + "'")
                  .size(),
              0u);
    expiry = store::testing::column(
        c, "SELECT expires_at FROM auth_sessions WHERE token_hash = '" + *auth::TokenHash(firstToken) + "'");
    return {};
  });
  const std::time_t now = std::time(nullptr);
  ASSERT_EQ(expiry.size(), 1u);
  EXPECT_TRUE(expiry[0] == util::utcTimestamp(now + 43200) || expiry[0] == util::utcTimestamp(now + 43199))
      << expiry[0];

  // Set once; no hashing happens for the refusal.
  Reply again = post("/api/auth/set-secret", credentials(u.ID, "5678"));
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.error(), api::kSecretExistsText);

  // The spaces are part of the secret.
  Reply trimmed = post("/api/auth/login", credentials(u.ID, "1234"));
  EXPECT_EQ(trimmed.status, 401);
  EXPECT_EQ(trimmed.error(), api::kWrongSecretText);
  EXPECT_FALSE(trimmed.headers.has("Set-Cookie"));
  Reply login = post("/api/auth/login", credentials(u.ID, secret));
  ASSERT_EQ(login.status, 200) << login.raw;
  const std::string token = tokenOf(login);
  EXPECT_NE(token, firstToken);

  Reply out = send({"POST", "/api/auth/logout", "", token, {}});
  EXPECT_EQ(out.status, 204);
  EXPECT_EQ(out.raw, "");
  EXPECT_EQ(out.headers.get("Set-Cookie"), kDeleteCookie);
  EXPECT_EQ(get("/api/auth/me", token).error(), api::kSessionExpiredText);
  EXPECT_EQ(get("/api/auth/me").error(), api::kNoSessionText);
  EXPECT_EQ(get("/api/auth/me", firstToken).status, 200);  // the other session lives on
  Reply anonymousOut = send({"POST", "/api/auth/logout", "", "", {}});
  EXPECT_EQ(anonymousOut.status, 204);
  EXPECT_EQ(anonymousOut.headers.get("Set-Cookie"), kDeleteCookie);

  const std::string log = ::testing::internal::GetCapturedStderr();
  auto trail = audit("auth");
  ASSERT_EQ(trail.size(), 4u);  // newest first
  const struct {
    const char* actor;
    const char* action;
    const char* details;
  } want[] = {
      {"Петров", "logout", ""},
      {"Петров", "login", "вход"},
      {"Петров (не подтверждено входом)", "login-fail", "неверный секрет"},
      {"Петров", "login", "первый вход: секрет установлен"},
  };
  for (size_t i = 0; i < trail.size(); ++i) {
    EXPECT_EQ(trail[i].Actor, want[i].actor) << i;
    EXPECT_EQ(trail[i].Action, want[i].action) << i;
    EXPECT_EQ(trail[i].EntityID, u.ID) << i;
    EXPECT_EQ(trail[i].Details, want[i].details) << i;
  }
  EXPECT_EQ(log.find("1234"), std::string::npos) << log;
  for (const Reply& r : {first, again, trimmed, login}) EXPECT_EQ(r.raw.find("1234"), std::string::npos);
}

TEST_F(AppFixture, SignInRefusals) {
  const store::User live = addUser("Иванов", "engineer");
  const store::User gone = addUser("Сидоров", "engineer", false);
  const store::User fresh = addUser("Новиков", "controller");
  const store::User broken = addUser("Смирнов", "controller");
  const store::User old = addUser("Кузнецов", "controller");
  ASSERT_TRUE(db->SetUserSecret(live.ID, cheapHash("4321")).ok());
  ASSERT_TRUE(db->SetUserSecret(gone.ID, cheapHash("4321")).ok());
  ASSERT_TRUE(db->SetUserSecret(broken.ID, "argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0").ok());
  ASSERT_TRUE(db->SetUserSecret(old.ID, cheapHash("4321", 16)).ok());

  const struct {
    const char* path;
    std::string body;
    int status;
    std::string error;  // the whole text, or its beginning when it ends in "…"
  } cases[] = {
      {"/api/auth/login", credentials(gone.ID, "4321").dump(), 403, "пользователь деактивирован"},
      {"/api/auth/login", credentials(fresh.ID, "4321").dump(), 409,
       "секрет не установлен — задайте PIN при первом входе"},
      {"/api/auth/login", credentials(999, "4321").dump(), 404, "запись не найдена"},
      {"/api/auth/login", credentials(broken.ID, "4321").dump(), 500, "auth: повреждённый формат хэша секрета"},
      {"/api/auth/login", R"({"userId":"1","secret":"4321"})", 400, "неверный JSON: …"},
      {"/api/auth/login", R"({"userId":1,"secret":"4321","remember":true})", 400, "неверный JSON: …"},
      {"/api/auth/login", "", 400, "неверный JSON: …"},
      {"/api/auth/set-secret", credentials(fresh.ID, "абв").dump(), 422, "секрет короче 4 символов"},
      {"/api/auth/set-secret", credentials(fresh.ID, "  12  ").dump(), 422, "секрет короче 4 символов"},
      {"/api/auth/set-secret", credentials(gone.ID, "abcd").dump(), 403, "пользователь деактивирован"},
      {"/api/auth/set-secret", credentials(999, "abcd").dump(), 404, "запись не найдена"},
      {"/api/auth/set-secret", credentials(live.ID, "abcd").dump(), 409,
       "секрет уже установлен — сброс выполняет администратор"},
      {"/api/auth/set-secret", R"({"userId":1.5,"secret":"abcd"})", 400, "неверный JSON: …"},
  };
  for (const auto& c : cases) {
    Reply r = send({"POST", c.path, c.body, "", {}});
    EXPECT_EQ(r.status, c.status) << c.path << " " << c.body << " → " << r.raw;
    if (c.error.ends_with("…")) {
      const std::string prefix = c.error.substr(0, c.error.size() - std::string("…").size());
      EXPECT_EQ(r.error().rfind(prefix, 0), 0u) << r.raw;
    } else {
      EXPECT_EQ(r.error(), c.error) << c.path << " " << c.body;
    }
    EXPECT_FALSE(r.headers.has("Set-Cookie")) << c.path << " " << c.body;
  }
  EXPECT_EQ(db->UserSecretHash(fresh.ID).value(), "");
  EXPECT_TRUE(audit().empty());

  // A broken body is described without quoting what was typed.
  for (const char* path : {"/api/auth/login", "/api/auth/set-secret"}) {
    Reply cut = send({"POST", path, R"({"userId":1,"secret":"9876)", "", {}});
    EXPECT_EQ(cut.status, 400);
    EXPECT_EQ(cut.error().rfind("неверный JSON: parse error", 0), 0u) << cut.raw;
    EXPECT_EQ(cut.raw.find("9876"), std::string::npos) << cut.raw;
  }

  // A version other than 19 is read, not compared.
  EXPECT_EQ(post("/api/auth/login", credentials(old.ID, "4321")).status, 200);
}

TEST_F(AppFixture, AdministratorResetsASecret) {
  const store::User admin = addUser("Администратор", "admin");
  const store::User u = addUser("Петров", "controller");
  ASSERT_TRUE(db->SetUserSecret(u.ID, cheapHash("1234")).ok());
  const std::string adminCookie = sessionFor(admin.ID);
  const std::string userCookie = sessionFor(u.ID);

  EXPECT_EQ(send({"POST", "/api/auth/reset/abc", "", adminCookie, {}}).error(), "неверный id");
  EXPECT_EQ(send({"POST", "/api/auth/reset/0", "", adminCookie, {}}).status, 400);
  EXPECT_EQ(send({"POST", "/api/auth/reset/999", "", adminCookie, {}}).status, 404);
  EXPECT_EQ(send({"POST", "/api/auth/reset/" + std::to_string(u.ID), "", userCookie, {}}).status, 403);

  Reply reset = send({"POST", "/api/auth/reset/" + std::to_string(u.ID), "", adminCookie, {}});
  EXPECT_EQ(reset.status, 204);
  EXPECT_EQ(db->UserSecretHash(u.ID).value(), "");
  auto trail = audit("user");
  ASSERT_EQ(trail.size(), 1u);
  EXPECT_EQ(trail[0].Actor, "Администратор");
  EXPECT_EQ(trail[0].Action, "update");
  EXPECT_EQ(trail[0].EntityID, u.ID);
  EXPECT_EQ(trail[0].Details, "секрет сброшен — будет задан при следующем входе");

  // His open sessions end with the secret; the next sign-in goes through
  // setting the secret.
  EXPECT_EQ(get("/api/auth/me", userCookie).status, 401);
  EXPECT_EQ(get("/api/auth/me", adminCookie).status, 200);
  EXPECT_EQ(post("/api/auth/login", credentials(u.ID, "1234")).status, 409);
}

TEST_F(AppFixture, DeactivationEndsSessionsForGood) {
  const store::User admin = addUser("Администратор", "admin");
  const store::User u = addUser("Петров", "engineer");
  const std::string adminCookie = sessionFor(admin.ID);
  const std::string userCookie = sessionFor(u.ID);
  const std::string path = "/api/users/" + std::to_string(u.ID);
  ASSERT_EQ(put(path, {{"name", u.Name}, {"role", u.Role}, {"active", false}}, adminCookie).status, 200);
  ASSERT_EQ(put(path, {{"name", u.Name}, {"role", u.Role}, {"active", true}}, adminCookie).status, 200);
  // Reactivation does not bring the old session back.
  EXPECT_EQ(get("/api/auth/me", userCookie).status, 401);
  EXPECT_EQ(get("/api/products", userCookie).error(), "сессия истекла — войдите заново");
  // An update that keeps the user active leaves his sessions alone.
  const std::string fresh = sessionFor(u.ID);
  ASSERT_EQ(put(path, {{"name", "Петров П."}, {"role", u.Role}, {"active", true}}, adminCookie).status, 200);
  EXPECT_EQ(get("/api/auth/me", fresh).status, 200);
}

// The throttle under a clock the test moves.
class Throttle : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    auto auth = std::make_shared<api::Auth>(*db, [this] { return now; });
    auth->registerRoutes(router);
    user = addUser("Петров", "controller");
    other = addUser("Сидоров", "controller");
    ASSERT_TRUE(db->SetUserSecret(user.ID, cheapHash("1234")).ok());
    ASSERT_TRUE(db->SetUserSecret(other.ID, cheapHash("1234")).ok());
  }

  int login(const store::User& u, const std::string& secret) { return loginReply(u, secret).status; }

  Reply loginReply(const store::User& u, const std::string& secret) {
    http::Request r = http::Request::make("POST", "/api/auth/login", credentials(u.ID, secret).dump());
    http::BufferedResponse w;
    router.serve(w, r);
    return Reply{w.status(), w.body(), Json::parse(w.body(), nullptr, false), w.headers()};
  }

  std::chrono::steady_clock::time_point now{};
  api::Routes router;
  store::User user, other;
};

TEST_F(Throttle, FiveWrongSecretsLockTheUserForThirtySeconds) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(login(user, "0000"), 401);
  EXPECT_EQ(login(user, "1234"), 200);  // success starts the count again
  for (int i = 0; i < 4; ++i) EXPECT_EQ(login(user, "0000"), 401) << i;
  EXPECT_EQ(login(user, "1234"), 200);

  for (int i = 0; i < 5; ++i) EXPECT_EQ(login(user, "0000"), 401) << i;
  EXPECT_EQ(login(user, "1234"), 429);  // even the right secret
  EXPECT_EQ(login(user, "0000"), 429);  // and not counted
  EXPECT_EQ(login(other, "1234"), 200);
  now += std::chrono::seconds(29);
  EXPECT_EQ(login(user, "1234"), 429);
  now += std::chrono::seconds(1);
  EXPECT_EQ(login(user, "1234"), 200);
  EXPECT_EQ(audit("auth").size(), 4u + 1 + 4 + 1 + 5 + 1 + 1);  // 401s and 200s, never the 429s
}

TEST_F(Throttle, WrongSecretsTellTheAttemptsLeftAndTheLockHowLongToWait) {
  for (int left = 4; left >= 1; --left) {
    const Reply r = loginReply(user, "0000");
    ASSERT_EQ(r.status, 401);
    EXPECT_EQ(r.headers.get("X-Attempts-Left"), std::to_string(left));
    EXPECT_FALSE(r.headers.has("Retry-After"));
  }
  const Reply locking = loginReply(user, "0000");
  EXPECT_EQ(locking.status, 401);
  EXPECT_EQ(locking.headers.get("X-Attempts-Left"), "0");
  EXPECT_EQ(locking.headers.get("Retry-After"), "30");

  now += std::chrono::milliseconds(12'500);
  Reply refused = loginReply(user, "1234");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.headers.get("Retry-After"), "18");  // rounded up
  EXPECT_EQ(refused.body["error"], std::string(api::kThrottledText));
  now += std::chrono::milliseconds(17'400);
  EXPECT_EQ(loginReply(user, "1234").headers.get("Retry-After"), "1");
  now += std::chrono::milliseconds(100);
  // After the lock the count starts afresh.
  EXPECT_EQ(loginReply(user, "0000").headers.get("X-Attempts-Left"), "4");
}

TEST_F(Throttle, OnlyWrongSecretsCount) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(login(user, "0000"), 401);
  // Refusals for other reasons do not move the count.
  ASSERT_TRUE(db->SetUserSecret(user.ID, "").ok());
  EXPECT_EQ(login(user, "0000"), 409);
  ASSERT_TRUE(db->UpdateUserGuarded({user.ID, user.Name, user.Role, false}).ok());
  EXPECT_EQ(login(user, "0000"), 403);
  ASSERT_TRUE(db->UpdateUserGuarded({user.ID, user.Name, user.Role, true}).ok());
  ASSERT_TRUE(db->SetUserSecret(user.ID, cheapHash("1234")).ok());
  EXPECT_EQ(login(user, "1234"), 200);
  // The fifth consecutive wrong secret after four, then the lock.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(login(user, "0000"), 401);
  EXPECT_EQ(login(user, "0000"), 401);
  EXPECT_EQ(login(user, "1234"), 429);
}

TEST(LoginThrottle, AttemptsInFlightCountTowardsTheLock) {
  std::chrono::steady_clock::time_point now{};
  api::LoginThrottle t([&now] { return now; });
  // Five attempts being judged at once: a sixth is not admitted, even for
  // another secret, until one of them ends.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(t.admit(1)) << i;
  EXPECT_FALSE(t.admit(1));
  EXPECT_TRUE(t.admit(2));  // other users are not affected
  t.release(1);             // ended without a verdict (no secret, store error)
  EXPECT_TRUE(t.admit(1));
  EXPECT_FALSE(t.admit(1));
  // All five were wrong: locked for 30 seconds.
  for (int i = 0; i < 5; ++i) t.fail(1);
  EXPECT_TRUE(t.locked(1));
  EXPECT_FALSE(t.admit(1));
  now += std::chrono::seconds(30);
  EXPECT_FALSE(t.locked(1));
  // Four failures so far leave room for one attempt at a time.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(t.admit(1));
    t.fail(1);
  }
  EXPECT_TRUE(t.admit(1));
  EXPECT_FALSE(t.admit(1));
  t.ok(1);  // the right secret forgets the failures
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(t.admit(1)) << i;
}

TEST(ActorName, SignedInUserElseTheHeaderMarkedUnverified) {
  const struct {
    const char* header;  // nullptr: none
    bool signedIn;
    const char* actor;
  } cases[] = {
      {nullptr, false, ""},
      {"", false, ""},
      {"   ", false, ""},
      {"%D0%98%D0%B2%D0%B0%D0%BD+%D0%9F%D0%B5%D1%82%D1%80%D0%BE%D0%B2", false, "Иван Петров (не подтверждено входом)"},
      {"  Сидоров\t", false, "Сидоров (не подтверждено входом)"},
      {"%20%20Ann%20", false, "Ann (не подтверждено входом)"},
      {" 100%zz ", false, "100%zz (не подтверждено входом)"},  // not percent-encoding: the raw value, trimmed
      {"Someone Else", true, "Инженер"},
  };
  for (const auto& c : cases) {
    http::Request r = http::Request::make("POST", "/api/products");
    if (c.header != nullptr) r.headers.add("X-User-Name", c.header);
    if (c.signedIn) api::withUser(r, {7, "Инженер", "engineer", true});
    EXPECT_EQ(api::actorName(r), c.actor) << (c.header ? c.header : "(none)");
  }
}

}  // namespace
