#include "api/auth.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <utility>

#include "api/answer.h"
#include "api/audit.h"
#include "api/authz.h"
#include "api/catalog.h"
#include "api/catalog_json.h"
#include "auth/random.h"
#include "auth/secret.h"
#include "auth/token_hash.h"
#include "http/cookie.h"
#include "util/format.h"
#include "util/log.h"
#include "util/utf8.h"

namespace api {

namespace {

constexpr std::string_view kAuthEntity = "auth";
constexpr std::string_view kHowLogin = "вход";
constexpr std::string_view kHowFirstLogin = "первый вход: секрет установлен";
constexpr std::string_view kWrongSecretDetails = "неверный секрет";
constexpr size_t kMinSecretChars = 4;
constexpr std::string_view kCookiePath = "/";

http::Cookie SessionCookie(std::string value, int maxAge) {
  return http::Cookie{std::string(kSessionCookie), std::move(value), std::string(kCookiePath), maxAge,
                      /*httpOnly=*/true,           /*secure=*/false, http::SameSite::Lax};
}

// The sign-in bodies are read as every body is, except that the parser's
// quote of what it read last is left out of the cause: it may be part of the
// secret.
bool ReadCredentials(http::ResponseWriter& w, http::Request& r, Credentials& out) {
  return DecodeBody(w, r, [&out](const Json& v) { return FromJson(v, out); }, {.Quote = ParserQuote::Drop});
}

// 429 of the throttle, with the seconds to wait.
void RefuseThrottled(http::ResponseWriter& w, int seconds) {
  w.Header().Set("Retry-After", std::to_string(seconds));
  WriteError(w, 429, kThrottledText);
}

}  // namespace

// ---- Throttle -----------------------------------------------------------------

bool LoginThrottle::Locked(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = lockedUntil_.find(userID);
  return it != lockedUntil_.end() && now_() < it->second;
}

bool LoginThrottle::Admit(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  if (auto it = lockedUntil_.find(userID); it != lockedUntil_.end() && now_() < it->second) return false;
  int& flying = inFlight_[userID];
  const auto failed = failures_.find(userID);
  if ((failed == failures_.end() ? 0 : failed->second) + flying > kMaxFailures) return false;
  ++flying;
  return true;
}

void LoginThrottle::EndAttemptLocked(int64_t userID) {
  auto it = inFlight_.find(userID);
  if (it == inFlight_.end()) return;
  if (--it->second <= 0) inFlight_.erase(it);
}

int LoginThrottle::WaitSeconds(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = lockedUntil_.find(userID);
  if (it == lockedUntil_.end() || now_() >= it->second) return 1;
  // Rounded up, so that a client waiting that long finds the lock gone.
  const auto left = std::chrono::ceil<std::chrono::seconds>(it->second - now_());
  return std::max(1, static_cast<int>(left.count()));
}

int LoginThrottle::Fail(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  EndAttemptLocked(userID);
  int& count = failures_[userID];
  if (++count > kMaxFailures) {
    lockedUntil_[userID] = now_() + kLockTime;
    count = 0;
    return 0;
  }
  return kMaxFailures + 1 - count;
}

void LoginThrottle::ok(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  EndAttemptLocked(userID);
  failures_.erase(userID);
  lockedUntil_.erase(userID);
}

void LoginThrottle::Release(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  EndAttemptLocked(userID);
}

namespace {

// One admitted sign-in attempt: released on every way out unless a verdict
// (fail or ok) ended it first.
class Attempt {
 public:
  Attempt(LoginThrottle& t, int64_t userID) : t_(t), id_(userID) {}
  Attempt(const Attempt&) = delete;
  Attempt& operator=(const Attempt&) = delete;
  ~Attempt() {
    if (open_) t_.Release(id_);
  }
  int Fail() {
    open_ = false;
    return t_.Fail(id_);
  }
  void ok() {
    open_ = false;
    t_.ok(id_);
  }

 private:
  LoginThrottle& t_;
  int64_t id_;
  bool open_ = true;
};

}  // namespace

// ---- Endpoints --------------------------------------------------------------

void Auth::RegisterRoutes(Routes& router) {
  RegisterMethods<Auth>(router, shared_from_this(),
                        {
                            {"POST /api/auth/login", Access::Open, &Auth::Login},
                            {"POST /api/auth/set-secret", Access::Open, &Auth::SetSecret},
                            {"POST /api/auth/logout", Access::Open, &Auth::Logout},
                            {"GET /api/auth/me", Access::Open, &Auth::Me},
                            {"POST /api/auth/reset/{id}", Access::Admin, &Auth::Reset},
                        });
}

void Auth::StartSession(http::ResponseWriter& w, http::Request& r, const store::User& u, std::string_view how) {
  auto token = auth::NewToken();
  if (!token) return WriteError(w, 500, "генерация токена: " + token.error().message());
  auto hash = auth::TokenHash(*token);
  if (!hash) return WriteError(w, 500, "генерация токена: " + hash.error().message());
  const std::time_t expires = std::time(nullptr) + kSessionSeconds;
  // The user signs himself in: he is the actor of the record.
  WithUser(r, u);
  store::AuditEntry audit;
  if (!how.empty()) audit = AuditEntry(r, kActLogin, kAuthEntity, u.ID, how);
  if (auto st = store_.CreateAuthSession(*hash, u.ID, expires, audit); !st) return WriteStoreErr(w, st.error());
  http::SetCookie(w, SessionCookie(std::move(*token), kSessionSeconds));
  WriteJSON(w, 200, ToJson(u));
}

void Auth::Login(http::ResponseWriter& w, http::Request& r) {
  Credentials in;
  if (!ReadCredentials(w, r, in)) return;
  if (!throttle_.Admit(in.UserID)) return RefuseThrottled(w, throttle_.WaitSeconds(in.UserID));
  Attempt attempt(throttle_, in.UserID);
  auto user = store_.GetUser(in.UserID);
  if (!user) return WriteStoreErr(w, user.error());
  if (!user->Active) return WriteError(w, 403, kUserInactiveText);
  auto stored = store_.UserSecretHash(user->ID);
  if (!stored) return WriteStoreErr(w, stored.error());
  if (stored->empty()) return WriteError(w, 409, kNoSecretText);
  auto match = auth::VerifySecret(in.Secret, *stored);
  // Too many derivations queued: refused at once rather than waiting.
  if (!match && match.error().Is(auth::ErrBusy)) return RefuseThrottled(w, 1);
  if (!match) return WriteError(w, 500, match.error().message());
  if (*match) {
    attempt.ok();
    StartSession(w, r, *user, kHowLogin);
    return;
  }
  const int left = attempt.Fail();
  // Nobody vouches for who typed the secret: the record names the user
  // tried, marked as unverified.
  store::AuditEntry failed = AuditEntry(r, kActLoginFail, kAuthEntity, user->ID, kWrongSecretDetails);
  failed.Actor = util::Format(kUnverifiedActorFormat, user->Name);
  if (auto st = store_.AddAudit(failed); !st)
    util::Logf("аудит: %s %s#%d не записан: %v", kActLoginFail, kAuthEntity, user->ID, st.error());
  // The terminal tells how many tries remain and, once locked, how long.
  w.Header().Set("X-Attempts-Left", std::to_string(left));
  if (left == 0) w.Header().Set("Retry-After", std::to_string(throttle_.WaitSeconds(user->ID)));
  WriteError(w, 401, kWrongSecretText);
}

void Auth::SetSecret(http::ResponseWriter& w, http::Request& r) {
  Credentials in;
  if (!ReadCredentials(w, r, in)) return;
  if (util::Utf8Length(util::TrimSpace(in.Secret)) < kMinSecretChars) return WriteError(w, 422, kShortSecretText);
  auto user = store_.GetUser(in.UserID);
  if (!user) return WriteStoreErr(w, user.error());
  if (!user->Active) return WriteError(w, 403, kUserInactiveText);
  auto stored = store_.UserSecretHash(user->ID);
  if (!stored) return WriteStoreErr(w, stored.error());
  if (!stored->empty()) return WriteError(w, 409, kSecretExistsText);
  // The secret is hashed as received, spaces included.
  auto hash = auth::HashSecret(in.Secret);
  if (!hash && hash.error().Is(auth::ErrBusy)) return RefuseThrottled(w, 1);
  if (!hash) return WriteError(w, 500, hash.error().message());
  // The secret is the change; its record is the first sign-in, written
  // with it. The user signs himself in, so he is the actor.
  WithUser(r, *user);
  const store::AuditEntry audit = AuditEntry(r, kActLogin, kAuthEntity, user->ID, kHowFirstLogin);
  auto set = store_.SetFirstUserSecret(user->ID, *hash, audit);
  if (!set) return WriteStoreErr(w, set.error());
  // Another first sign-in of the same user, through this instance or
  // another, stored a secret while this one was hashing.
  if (!*set) return WriteError(w, 409, kSecretExistsText);
  StartSession(w, r, *user, "");
}

void Auth::Logout(http::ResponseWriter& w, http::Request& r) {
  if (auto token = r.Cookie(kSessionCookie)) {
    auto hash = auth::TokenHash(*token);
    if (!hash) return WriteError(w, 500, hash.error().message());
    store::AuditEntry audit;
    if (auto u = RequestUser(r)) audit = AuditEntry(r, kActLogout, kAuthEntity, u->ID, "");
    if (auto st = store_.DeleteAuthSession(*hash, audit); !st) return WriteStoreErr(w, st.error());
  }
  http::SetCookie(w, SessionCookie("", 0));
  w.WriteHeader(204);
}

void Auth::Me(http::ResponseWriter& w, http::Request& r) {
  if (auto u = RequestUser(r)) return WriteJSON(w, 200, ToJson(*u));
  ResolvedSession s = ResolveSession(store_, r);
  switch (s.State) {
    case SessionState::NoCookie:
      return WriteError(w, 401, kNoSessionText);
    case SessionState::Dead:
      return WriteError(w, 401, kSessionExpiredText);
    case SessionState::Live:
      break;
  }
  WriteJSON(w, 200, ToJson(s.User));
}

void Auth::Reset(http::ResponseWriter& w, http::Request& r) {
  auto id = PathID(r);
  if (!id) return WriteError(w, 400, kBadIDText);
  // Emptying the secret also ends the user's open sessions.
  if (auto st = store_.SetUserSecret(*id, "", AuditEntry(r, kActUpdate, "user", *id, kSecretResetText)); !st)
    return WriteStoreErr(w, st.error());
  w.WriteHeader(204);
}

}  // namespace api
