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

http::Cookie sessionCookie(std::string value, int maxAge) {
  return http::Cookie{std::string(kSessionCookie), std::move(value), std::string(kCookiePath), maxAge,
                      /*httpOnly=*/true,           /*secure=*/false, http::SameSite::Lax};
}

// The sign-in bodies are read as every body is, except that the parser's
// quote of what it read last is left out of the cause: it may be part of the
// secret.
bool readCredentials(http::ResponseWriter& w, http::Request& r, Credentials& out) {
  return decodeBody(w, r, [&out](const Json& v) { return fromJson(v, out); }, {.quote = ParserQuote::Drop});
}

// 429 of the throttle, with the seconds to wait.
void refuseThrottled(http::ResponseWriter& w, int seconds) {
  w.header().set("Retry-After", std::to_string(seconds));
  writeError(w, 429, kThrottledText);
}

}  // namespace

// ---- Throttle -----------------------------------------------------------------

bool LoginThrottle::locked(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = lockedUntil_.find(userID);
  return it != lockedUntil_.end() && now_() < it->second;
}

bool LoginThrottle::admit(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  if (auto it = lockedUntil_.find(userID); it != lockedUntil_.end() && now_() < it->second) return false;
  int& flying = inFlight_[userID];
  const auto failed = failures_.find(userID);
  if ((failed == failures_.end() ? 0 : failed->second) + flying > kMaxFailures) return false;
  ++flying;
  return true;
}

void LoginThrottle::endAttemptLocked(int64_t userID) {
  auto it = inFlight_.find(userID);
  if (it == inFlight_.end()) return;
  if (--it->second <= 0) inFlight_.erase(it);
}

int LoginThrottle::waitSeconds(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = lockedUntil_.find(userID);
  if (it == lockedUntil_.end() || now_() >= it->second) return 1;
  // Rounded up, so that a client waiting that long finds the lock gone.
  const auto left = std::chrono::ceil<std::chrono::seconds>(it->second - now_());
  return std::max(1, static_cast<int>(left.count()));
}

int LoginThrottle::fail(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  endAttemptLocked(userID);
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
  endAttemptLocked(userID);
  failures_.erase(userID);
  lockedUntil_.erase(userID);
}

void LoginThrottle::release(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  endAttemptLocked(userID);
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
    if (open_) t_.release(id_);
  }
  int fail() {
    open_ = false;
    return t_.fail(id_);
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

void Auth::registerRoutes(Routes& router) {
  registerMethods<Auth>(router, shared_from_this(),
                        {
                            {"POST /api/auth/login", Access::Open, &Auth::login},
                            {"POST /api/auth/set-secret", Access::Open, &Auth::setSecret},
                            {"POST /api/auth/logout", Access::Open, &Auth::logout},
                            {"GET /api/auth/me", Access::Open, &Auth::me},
                            {"POST /api/auth/reset/{id}", Access::Admin, &Auth::reset},
                        });
}

void Auth::startSession(http::ResponseWriter& w, http::Request& r, const store::User& u, std::string_view how) {
  auto token = auth::NewToken();
  if (!token) return writeError(w, 500, "генерация токена: " + token.error().message());
  auto hash = auth::TokenHash(*token);
  if (!hash) return writeError(w, 500, "генерация токена: " + hash.error().message());
  const std::time_t expires = std::time(nullptr) + kSessionSeconds;
  // The user signs himself in: he is the actor of the record.
  withUser(r, u);
  store::AuditEntry audit;
  if (!how.empty()) audit = auditEntry(r, kActLogin, kAuthEntity, u.ID, how);
  if (auto st = store_.CreateAuthSession(*hash, u.ID, expires, audit); !st) return writeStoreErr(w, st.error());
  http::setCookie(w, sessionCookie(std::move(*token), kSessionSeconds));
  writeJSON(w, 200, toJson(u));
}

void Auth::login(http::ResponseWriter& w, http::Request& r) {
  Credentials in;
  if (!readCredentials(w, r, in)) return;
  if (!throttle_.admit(in.userID)) return refuseThrottled(w, throttle_.waitSeconds(in.userID));
  Attempt attempt(throttle_, in.userID);
  auto user = store_.GetUser(in.userID);
  if (!user) return writeStoreErr(w, user.error());
  if (!user->Active) return writeError(w, 403, kUserInactiveText);
  auto stored = store_.UserSecretHash(user->ID);
  if (!stored) return writeStoreErr(w, stored.error());
  if (stored->empty()) return writeError(w, 409, kNoSecretText);
  auto match = auth::VerifySecret(in.secret, *stored);
  // Too many derivations queued: refused at once rather than waiting.
  if (!match && match.error().is(auth::ErrBusy)) return refuseThrottled(w, 1);
  if (!match) return writeError(w, 500, match.error().message());
  if (*match) {
    attempt.ok();
    startSession(w, r, *user, kHowLogin);
    return;
  }
  const int left = attempt.fail();
  // Nobody vouches for who typed the secret: the record names the user
  // tried, marked as unverified.
  store::AuditEntry failed = auditEntry(r, kActLoginFail, kAuthEntity, user->ID, kWrongSecretDetails);
  failed.Actor = util::format(kUnverifiedActorFormat, user->Name);
  if (auto st = store_.AddAudit(failed); !st)
    util::logf("аудит: %s %s#%d не записан: %v", kActLoginFail, kAuthEntity, user->ID, st.error());
  // The terminal tells how many tries remain and, once locked, how long.
  w.header().set("X-Attempts-Left", std::to_string(left));
  if (left == 0) w.header().set("Retry-After", std::to_string(throttle_.waitSeconds(user->ID)));
  writeError(w, 401, kWrongSecretText);
}

void Auth::setSecret(http::ResponseWriter& w, http::Request& r) {
  Credentials in;
  if (!readCredentials(w, r, in)) return;
  if (util::utf8Length(util::trimSpace(in.secret)) < kMinSecretChars) return writeError(w, 422, kShortSecretText);
  auto user = store_.GetUser(in.userID);
  if (!user) return writeStoreErr(w, user.error());
  if (!user->Active) return writeError(w, 403, kUserInactiveText);
  auto stored = store_.UserSecretHash(user->ID);
  if (!stored) return writeStoreErr(w, stored.error());
  if (!stored->empty()) return writeError(w, 409, kSecretExistsText);
  // The secret is hashed as received, spaces included.
  auto hash = auth::HashSecret(in.secret);
  if (!hash && hash.error().is(auth::ErrBusy)) return refuseThrottled(w, 1);
  if (!hash) return writeError(w, 500, hash.error().message());
  {
    // Looked at again under the lock: another first sign-in of the same
    // user may have stored a secret while this one was hashing.
    std::lock_guard<std::mutex> lock(firstSecretMu_);
    auto again = store_.UserSecretHash(user->ID);
    if (!again) return writeStoreErr(w, again.error());
    if (!again->empty()) return writeError(w, 409, kSecretExistsText);
    // The secret is the change; its record is the first sign-in, written
    // with it. The user signs himself in, so he is the actor.
    withUser(r, *user);
    const store::AuditEntry audit = auditEntry(r, kActLogin, kAuthEntity, user->ID, kHowFirstLogin);
    if (auto st = store_.SetUserSecret(user->ID, *hash, audit); !st) return writeStoreErr(w, st.error());
  }
  startSession(w, r, *user, "");
}

void Auth::logout(http::ResponseWriter& w, http::Request& r) {
  if (auto token = r.cookie(kSessionCookie)) {
    auto hash = auth::TokenHash(*token);
    if (!hash) return writeError(w, 500, hash.error().message());
    store::AuditEntry audit;
    if (auto u = RequestUser(r)) audit = auditEntry(r, kActLogout, kAuthEntity, u->ID, "");
    if (auto st = store_.DeleteAuthSession(*hash, audit); !st) return writeStoreErr(w, st.error());
  }
  http::setCookie(w, sessionCookie("", 0));
  w.writeHeader(204);
}

void Auth::me(http::ResponseWriter& w, http::Request& r) {
  if (auto u = RequestUser(r)) return writeJSON(w, 200, toJson(*u));
  ResolvedSession s = resolveSession(store_, r);
  switch (s.state) {
    case SessionState::NoCookie:
      return writeError(w, 401, kNoSessionText);
    case SessionState::Dead:
      return writeError(w, 401, kSessionExpiredText);
    case SessionState::Live:
      break;
  }
  writeJSON(w, 200, toJson(s.user));
}

void Auth::reset(http::ResponseWriter& w, http::Request& r) {
  auto id = pathID(r);
  if (!id) return writeError(w, 400, kBadIDText);
  // Emptying the secret also ends the user's open sessions.
  if (auto st = store_.SetUserSecret(*id, "", auditEntry(r, kActUpdate, "user", *id, kSecretResetText)); !st)
    return writeStoreErr(w, st.error());
  w.writeHeader(204);
}

}  // namespace api
