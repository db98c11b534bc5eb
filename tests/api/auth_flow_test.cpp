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
std::string CheapHash(std::string_view secret, int version = 19) {
  const std::string salt = "0123456789abcdef";
  std::string key(32, '\0');
  EXPECT_EQ(argon2id_hash_raw(1, 8, 1, secret.data(), secret.size(), salt.data(), salt.size(), key.data(), key.size()),
            ARGON2_OK);
  return "argon2id$v=" + std::to_string(version) + "$m=8,t=1,p=1$" + util::Base64EncodeRaw(salt) + "$" +
         util::Base64EncodeRaw(key);
}

Json Credentials(int64_t id, const std::string& secret) { return {{"userId", id}, {"secret", secret}}; }

// The session token of a Set-Cookie header that opens a session.
std::string TokenOf(const Reply& r) {
  static const std::regex kOpen("^spc_session=([0-9a-f]{64}); Path=/; Max-Age=43200; HttpOnly; SameSite=Lax$");
  std::smatch m;
  const std::string header = r.HeaderFields.Get("Set-Cookie");
  if (!std::regex_match(header, m, kOpen)) {
    ADD_FAILURE() << "Set-Cookie: " << header;
    return "";
  }
  return m[1];
}

constexpr const char* kDeleteCookie = "spc_session=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax";

TEST_F(AppFixture, FirstSignInThenSignInAndOutWithASecretKeptAsTyped) {
  const store::User u = AddUser("Петров", "controller");
  const std::string secret = "  1234  ";
  ::testing::internal::CaptureStderr();

  Reply first = Post("/api/auth/set-secret", Credentials(u.ID, secret));
  ASSERT_EQ(first.Status, 200) << first.Raw;
  EXPECT_EQ(first.Body, (Json{{"id", u.ID}, {"name", "Петров"}, {"role", "controller"}, {"active", true}}));
  const std::string firstToken = TokenOf(first);
  auto stored = db->UserSecretHash(u.ID);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored->rfind("argon2id$v=19$m=65536,t=1,p=4$", 0), 0u) << *stored;
  EXPECT_EQ(Get("/api/auth/me", firstToken).Body, first.Body);
  // Twelve hours from sign-in, to the second.
  std::vector<std::string> expiry;
  (void)store::StoreTestAccess::WithConn(*db, [&](store::sqlite::Connection& c) -> util::Status {
    // Only the token's SHA-256 is stored, never the token itself.
    EXPECT_EQ(store::testing::Column(c, "SELECT token_hash FROM auth_sessions WHERE token_hash = '" + firstToken + "'")
                  .size(),
              0u);
    expiry = store::testing::Column(
        c, "SELECT expires_at FROM auth_sessions WHERE token_hash = '" + *auth::TokenHash(firstToken) + "'");
    return {};
  });
  const std::time_t now = std::time(nullptr);
  ASSERT_EQ(expiry.size(), 1u);
  EXPECT_TRUE(expiry[0] == util::UtcTimestamp(now + 43200) || expiry[0] == util::UtcTimestamp(now + 43199))
      << expiry[0];

  // Set once; no hashing happens for the refusal.
  Reply again = Post("/api/auth/set-secret", Credentials(u.ID, "5678"));
  EXPECT_EQ(again.Status, 409);
  EXPECT_EQ(again.error(), api::kSecretExistsText);

  // The spaces are part of the secret.
  Reply trimmed = Post("/api/auth/login", Credentials(u.ID, "1234"));
  EXPECT_EQ(trimmed.Status, 401);
  EXPECT_EQ(trimmed.error(), api::kWrongSecretText);
  EXPECT_FALSE(trimmed.HeaderFields.Has("Set-Cookie"));
  Reply login = Post("/api/auth/login", Credentials(u.ID, secret));
  ASSERT_EQ(login.Status, 200) << login.Raw;
  const std::string token = TokenOf(login);
  EXPECT_NE(token, firstToken);

  Reply out = Send({"POST", "/api/auth/logout", "", token, {}});
  EXPECT_EQ(out.Status, 204);
  EXPECT_EQ(out.Raw, "");
  EXPECT_EQ(out.HeaderFields.Get("Set-Cookie"), kDeleteCookie);
  EXPECT_EQ(Get("/api/auth/me", token).error(), api::kSessionExpiredText);
  EXPECT_EQ(Get("/api/auth/me").error(), api::kNoSessionText);
  EXPECT_EQ(Get("/api/auth/me", firstToken).Status, 200);  // the other session lives on
  Reply anonymousOut = Send({"POST", "/api/auth/logout", "", "", {}});
  EXPECT_EQ(anonymousOut.Status, 204);
  EXPECT_EQ(anonymousOut.HeaderFields.Get("Set-Cookie"), kDeleteCookie);

  const std::string log = ::testing::internal::GetCapturedStderr();
  auto trail = Audit("auth");
  ASSERT_EQ(trail.size(), 4u);  // newest first
  const struct {
    const char* Actor;
    const char* Action;
    const char* Details;
  } want[] = {
      {"Петров", "logout", ""},
      {"Петров", "login", "вход"},
      {"Петров (не подтверждено входом)", "login-fail", "неверный секрет"},
      {"Петров", "login", "первый вход: секрет установлен"},
  };
  for (size_t i = 0; i < trail.size(); ++i) {
    EXPECT_EQ(trail[i].Actor, want[i].Actor) << i;
    EXPECT_EQ(trail[i].Action, want[i].Action) << i;
    EXPECT_EQ(trail[i].EntityID, u.ID) << i;
    EXPECT_EQ(trail[i].Details, want[i].Details) << i;
  }
  EXPECT_EQ(log.find("1234"), std::string::npos) << log;
  for (const Reply& r : {first, again, trimmed, login}) EXPECT_EQ(r.Raw.find("1234"), std::string::npos);
}

TEST_F(AppFixture, SignInRefusals) {
  const store::User live = AddUser("Иванов", "engineer");
  const store::User gone = AddUser("Сидоров", "engineer", false);
  const store::User fresh = AddUser("Новиков", "controller");
  const store::User broken = AddUser("Смирнов", "controller");
  const store::User old = AddUser("Кузнецов", "controller");
  ASSERT_TRUE(db->SetUserSecret(live.ID, CheapHash("4321")).ok());
  ASSERT_TRUE(db->SetUserSecret(gone.ID, CheapHash("4321")).ok());
  ASSERT_TRUE(db->SetUserSecret(broken.ID, "argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0").ok());
  ASSERT_TRUE(db->SetUserSecret(old.ID, CheapHash("4321", 16)).ok());

  const struct {
    const char* Path;
    std::string Body;
    int Status;
    std::string Error;  // the whole text, or its beginning when it ends in "…"
  } cases[] = {
      {"/api/auth/login", Credentials(gone.ID, "4321").dump(), 403, "пользователь деактивирован"},
      {"/api/auth/login", Credentials(fresh.ID, "4321").dump(), 409,
       "секрет не установлен — задайте PIN при первом входе"},
      {"/api/auth/login", Credentials(999, "4321").dump(), 404, "запись не найдена"},
      {"/api/auth/login", Credentials(broken.ID, "4321").dump(), 500, "auth: повреждённый формат хэша секрета"},
      {"/api/auth/login", R"({"userId":"1","secret":"4321"})", 400, "неверный JSON: …"},
      {"/api/auth/login", R"({"userId":1,"secret":"4321","remember":true})", 400, "неверный JSON: …"},
      {"/api/auth/login", "", 400, "неверный JSON: …"},
      {"/api/auth/set-secret", Credentials(fresh.ID, "абв").dump(), 422, "секрет короче 4 символов"},
      {"/api/auth/set-secret", Credentials(fresh.ID, "  12  ").dump(), 422, "секрет короче 4 символов"},
      {"/api/auth/set-secret", Credentials(gone.ID, "abcd").dump(), 403, "пользователь деактивирован"},
      {"/api/auth/set-secret", Credentials(999, "abcd").dump(), 404, "запись не найдена"},
      {"/api/auth/set-secret", Credentials(live.ID, "abcd").dump(), 409,
       "секрет уже установлен — сброс выполняет администратор"},
      {"/api/auth/set-secret", R"({"userId":1.5,"secret":"abcd"})", 400, "неверный JSON: …"},
  };
  for (const auto& c : cases) {
    Reply r = Send({"POST", c.Path, c.Body, "", {}});
    EXPECT_EQ(r.Status, c.Status) << c.Path << " " << c.Body << " → " << r.Raw;
    if (c.Error.ends_with("…")) {
      const std::string prefix = c.Error.substr(0, c.Error.size() - std::string("…").size());
      EXPECT_EQ(r.error().rfind(prefix, 0), 0u) << r.Raw;
    } else {
      EXPECT_EQ(r.error(), c.Error) << c.Path << " " << c.Body;
    }
    EXPECT_FALSE(r.HeaderFields.Has("Set-Cookie")) << c.Path << " " << c.Body;
  }
  EXPECT_EQ(db->UserSecretHash(fresh.ID).value(), "");
  EXPECT_TRUE(Audit().empty());

  // A broken body is described without quoting what was typed.
  for (const char* path : {"/api/auth/login", "/api/auth/set-secret"}) {
    Reply cut = Send({"POST", path, R"({"userId":1,"secret":"9876)", "", {}});
    EXPECT_EQ(cut.Status, 400);
    EXPECT_EQ(cut.error().rfind("неверный JSON: parse error", 0), 0u) << cut.Raw;
    EXPECT_EQ(cut.Raw.find("9876"), std::string::npos) << cut.Raw;
  }

  // A version other than 19 is read, not compared.
  EXPECT_EQ(Post("/api/auth/login", Credentials(old.ID, "4321")).Status, 200);
}

TEST_F(AppFixture, AdministratorResetsASecret) {
  const store::User admin = AddUser("Администратор", "admin");
  const store::User u = AddUser("Петров", "controller");
  ASSERT_TRUE(db->SetUserSecret(u.ID, CheapHash("1234")).ok());
  const std::string adminCookie = SessionFor(admin.ID);
  const std::string userCookie = SessionFor(u.ID);

  EXPECT_EQ(Send({"POST", "/api/auth/reset/abc", "", adminCookie, {}}).error(), "неверный id");
  EXPECT_EQ(Send({"POST", "/api/auth/reset/0", "", adminCookie, {}}).Status, 400);
  EXPECT_EQ(Send({"POST", "/api/auth/reset/999", "", adminCookie, {}}).Status, 404);
  EXPECT_EQ(Send({"POST", "/api/auth/reset/" + std::to_string(u.ID), "", userCookie, {}}).Status, 403);

  Reply reset = Send({"POST", "/api/auth/reset/" + std::to_string(u.ID), "", adminCookie, {}});
  EXPECT_EQ(reset.Status, 204);
  EXPECT_EQ(db->UserSecretHash(u.ID).value(), "");
  auto trail = Audit("user");
  ASSERT_EQ(trail.size(), 1u);
  EXPECT_EQ(trail[0].Actor, "Администратор");
  EXPECT_EQ(trail[0].Action, "update");
  EXPECT_EQ(trail[0].EntityID, u.ID);
  EXPECT_EQ(trail[0].Details, "секрет сброшен — будет задан при следующем входе");

  // His open sessions end with the secret; the next sign-in goes through
  // setting the secret.
  EXPECT_EQ(Get("/api/auth/me", userCookie).Status, 401);
  EXPECT_EQ(Get("/api/auth/me", adminCookie).Status, 200);
  EXPECT_EQ(Post("/api/auth/login", Credentials(u.ID, "1234")).Status, 409);
}

TEST_F(AppFixture, DeactivationEndsSessionsForGood) {
  const store::User admin = AddUser("Администратор", "admin");
  const store::User u = AddUser("Петров", "engineer");
  const std::string adminCookie = SessionFor(admin.ID);
  const std::string userCookie = SessionFor(u.ID);
  const std::string path = "/api/users/" + std::to_string(u.ID);
  ASSERT_EQ(Put(path, {{"name", u.Name}, {"role", u.Role}, {"active", false}}, adminCookie).Status, 200);
  ASSERT_EQ(Put(path, {{"name", u.Name}, {"role", u.Role}, {"active", true}}, adminCookie).Status, 200);
  // Reactivation does not bring the old session back.
  EXPECT_EQ(Get("/api/auth/me", userCookie).Status, 401);
  EXPECT_EQ(Get("/api/products", userCookie).error(), "сессия истекла — войдите заново");
  // An update that keeps the user active leaves his sessions alone.
  const std::string fresh = SessionFor(u.ID);
  ASSERT_EQ(Put(path, {{"name", "Петров П."}, {"role", u.Role}, {"active", true}}, adminCookie).Status, 200);
  EXPECT_EQ(Get("/api/auth/me", fresh).Status, 200);
}

// The throttle under a clock the test moves.
class Throttle : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    auto auth = std::make_shared<api::Auth>(*db, [this] { return now; });
    auth->RegisterRoutes(router);
    user = AddUser("Петров", "controller");
    other = AddUser("Сидоров", "controller");
    ASSERT_TRUE(db->SetUserSecret(user.ID, CheapHash("1234")).ok());
    ASSERT_TRUE(db->SetUserSecret(other.ID, CheapHash("1234")).ok());
  }

  int Login(const store::User& u, const std::string& secret) { return LoginReply(u, secret).Status; }

  Reply LoginReply(const store::User& u, const std::string& secret) {
    http::Request r = http::Request::Make("POST", "/api/auth/login", Credentials(u.ID, secret).dump());
    http::BufferedResponse w;
    router.Serve(w, r);
    return Reply{w.Status(), w.Body(), Json::parse(w.Body(), nullptr, false), w.HeaderFields()};
  }

  std::chrono::steady_clock::time_point now{};
  api::Routes router;
  store::User user, other;
};

TEST_F(Throttle, FiveWrongSecretsLockTheUserForThirtySeconds) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Login(user, "0000"), 401);
  EXPECT_EQ(Login(user, "1234"), 200);  // success starts the count again
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Login(user, "0000"), 401) << i;
  EXPECT_EQ(Login(user, "1234"), 200);

  for (int i = 0; i < 5; ++i) EXPECT_EQ(Login(user, "0000"), 401) << i;
  EXPECT_EQ(Login(user, "1234"), 429);  // even the right secret
  EXPECT_EQ(Login(user, "0000"), 429);  // and not counted
  EXPECT_EQ(Login(other, "1234"), 200);
  now += std::chrono::seconds(29);
  EXPECT_EQ(Login(user, "1234"), 429);
  now += std::chrono::seconds(1);
  EXPECT_EQ(Login(user, "1234"), 200);
  EXPECT_EQ(Audit("auth").size(), 4u + 1 + 4 + 1 + 5 + 1 + 1);  // 401s and 200s, never the 429s
}

TEST_F(Throttle, WrongSecretsTellTheAttemptsLeftAndTheLockHowLongToWait) {
  for (int left = 4; left >= 1; --left) {
    const Reply r = LoginReply(user, "0000");
    ASSERT_EQ(r.Status, 401);
    EXPECT_EQ(r.HeaderFields.Get("X-Attempts-Left"), std::to_string(left));
    EXPECT_FALSE(r.HeaderFields.Has("Retry-After"));
  }
  const Reply locking = LoginReply(user, "0000");
  EXPECT_EQ(locking.Status, 401);
  EXPECT_EQ(locking.HeaderFields.Get("X-Attempts-Left"), "0");
  EXPECT_EQ(locking.HeaderFields.Get("Retry-After"), "30");

  now += std::chrono::milliseconds(12'500);
  Reply refused = LoginReply(user, "1234");
  EXPECT_EQ(refused.Status, 429);
  EXPECT_EQ(refused.HeaderFields.Get("Retry-After"), "18");  // rounded up
  EXPECT_EQ(refused.Body["error"], std::string(api::kThrottledText));
  now += std::chrono::milliseconds(17'400);
  EXPECT_EQ(LoginReply(user, "1234").HeaderFields.Get("Retry-After"), "1");
  now += std::chrono::milliseconds(100);
  // After the lock the count starts afresh.
  EXPECT_EQ(LoginReply(user, "0000").HeaderFields.Get("X-Attempts-Left"), "4");
}

TEST_F(Throttle, OnlyWrongSecretsCount) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Login(user, "0000"), 401);
  // Refusals for other reasons do not move the count.
  ASSERT_TRUE(db->SetUserSecret(user.ID, "").ok());
  EXPECT_EQ(Login(user, "0000"), 409);
  ASSERT_TRUE(db->UpdateUserGuarded({user.ID, user.Name, user.Role, false}).ok());
  EXPECT_EQ(Login(user, "0000"), 403);
  ASSERT_TRUE(db->UpdateUserGuarded({user.ID, user.Name, user.Role, true}).ok());
  ASSERT_TRUE(db->SetUserSecret(user.ID, CheapHash("1234")).ok());
  EXPECT_EQ(Login(user, "1234"), 200);
  // The fifth consecutive wrong secret after four, then the lock.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Login(user, "0000"), 401);
  EXPECT_EQ(Login(user, "0000"), 401);
  EXPECT_EQ(Login(user, "1234"), 429);
}

TEST(LoginThrottle, AttemptsInFlightCountTowardsTheLock) {
  std::chrono::steady_clock::time_point now{};
  api::LoginThrottle t([&now] { return now; });
  // Five attempts being judged at once: a sixth is not admitted, even for
  // another secret, until one of them ends.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(t.Admit(1)) << i;
  EXPECT_FALSE(t.Admit(1));
  EXPECT_TRUE(t.Admit(2));  // other users are not affected
  t.Release(1);             // ended without a verdict (no secret, store error)
  EXPECT_TRUE(t.Admit(1));
  EXPECT_FALSE(t.Admit(1));
  // All five were wrong: locked for 30 seconds.
  for (int i = 0; i < 5; ++i) t.Fail(1);
  EXPECT_TRUE(t.Locked(1));
  EXPECT_FALSE(t.Admit(1));
  now += std::chrono::seconds(30);
  EXPECT_FALSE(t.Locked(1));
  // Four failures so far leave room for one attempt at a time.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(t.Admit(1));
    t.Fail(1);
  }
  EXPECT_TRUE(t.Admit(1));
  EXPECT_FALSE(t.Admit(1));
  t.ok(1);  // the right secret forgets the failures
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(t.Admit(1)) << i;
}

TEST(ActorName, SignedInUserElseTheHeaderMarkedUnverified) {
  const struct {
    const char* Header;  // nullptr: none
    bool SignedIn;
    const char* Actor;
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
    http::Request r = http::Request::Make("POST", "/api/products");
    if (c.Header != nullptr) r.HeaderFields.Add("X-User-Name", c.Header);
    if (c.SignedIn) api::WithUser(r, {7, "Инженер", "engineer", true});
    EXPECT_EQ(api::ActorName(r), c.Actor) << (c.Header ? c.Header : "(none)");
  }
}

}  // namespace
