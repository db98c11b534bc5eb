#include "api/auth.h"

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
#include "http/body.h"
#include "http/cookie.h"
#include "util/format.h"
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
                      /*httpOnly=*/true,           /*secure=*/false,  http::SameSite::Lax};
}

// decodeBody for the sign-in bodies, except that the parser's quote of what
// it read last is left out of the cause: it may be part of the secret.
bool readCredentials(http::ResponseWriter& w, http::Request& r, Credentials& out) {
  auto fail = [&w](std::string cause) {
    if (size_t cut = cause.find("; last read:"); cut != std::string::npos) cause.erase(cut);
    writeError(w, 400, "неверный JSON: " + cause);
    return false;
  };
  auto body = http::readBody(r, kMaxBodyBytes);
  if (!body) {
    if (body.error().is(http::ErrBodyTooLarge)) return fail(util::format("тело запроса больше %d байт", kMaxBodyBytes));
    return fail(body.error().message());
  }
  auto value = json::readFirst(*body);
  if (!value) return fail(value.error().message());
  if (auto st = fromJson(*value, out); !st) return fail(st.error().message());
  return true;
}

}  // namespace

// ---- Throttle -----------------------------------------------------------------

bool LoginThrottle::locked(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = lockedUntil_.find(userID);
  return it != lockedUntil_.end() && now_() < it->second;
}

void LoginThrottle::fail(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  int& count = failures_[userID];
  if (++count > kMaxFailures) {
    lockedUntil_[userID] = now_() + kLockTime;
    count = 0;
  }
}

void LoginThrottle::ok(int64_t userID) {
  std::lock_guard<std::mutex> lock(mu_);
  failures_.erase(userID);
  lockedUntil_.erase(userID);
}

// ---- Endpoints --------------------------------------------------------------

void Auth::registerRoutes(http::Router& router) {
  using Method = void (Auth::*)(http::ResponseWriter&, http::Request&);
  auto self = shared_from_this();
  auto on = [&router, &self](std::string_view pattern, Method m) {
    router.handle(pattern, [self, m](http::ResponseWriter& w, http::Request& r) { ((*self).*m)(w, r); });
  };
  on("POST /api/auth/login", &Auth::login);
  on("POST /api/auth/set-secret", &Auth::setSecret);
  on("POST /api/auth/logout", &Auth::logout);
  on("GET /api/auth/me", &Auth::me);
  on("POST /api/auth/reset/{id}", &Auth::reset);
}

void Auth::startSession(http::ResponseWriter& w, http::Request& r, const store::User& u, std::string_view how) {
  auto token = auth::NewToken();
  if (!token) return writeError(w, 500, "генерация токена: " + token.error().message());
  const std::time_t expires = std::time(nullptr) + kSessionSeconds;
  if (auto st = store_.CreateAuthSession(*token, u.ID, expires); !st) return writeStoreErr(w, st.error());
  http::setCookie(w, sessionCookie(std::move(*token), kSessionSeconds));
  withUser(r, u);
  writeAudit(store_, r, kActLogin, kAuthEntity, u.ID, how);
  writeJSON(w, 200, toJson(u));
}

void Auth::login(http::ResponseWriter& w, http::Request& r) {
  Credentials in;
  if (!readCredentials(w, r, in)) return;
  if (throttle_.locked(in.userID)) return writeError(w, 429, kThrottledText);
  auto user = store_.GetUser(in.userID);
  if (!user) return writeStoreErr(w, user.error());
  if (!user->Active) return writeError(w, 403, kUserInactiveText);
  auto stored = store_.UserSecretHash(user->ID);
  if (!stored) return writeStoreErr(w, stored.error());
  if (stored->empty()) return writeError(w, 409, kNoSecretText);
  auto match = auth::VerifySecret(in.secret, *stored);
  if (!match) return writeError(w, 500, match.error().message());
  if (*match) {
    throttle_.ok(user->ID);
    startSession(w, r, *user, kHowLogin);
    return;
  }
  throttle_.fail(user->ID);
  writeAudit(store_, r, kActLoginFail, kAuthEntity, user->ID, kWrongSecretDetails);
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
  if (!hash) return writeError(w, 500, hash.error().message());
  {
    // Looked at again under the lock: another first sign-in of the same
    // user may have stored a secret while this one was hashing.
    std::lock_guard<std::mutex> lock(firstSecretMu_);
    auto again = store_.UserSecretHash(user->ID);
    if (!again) return writeStoreErr(w, again.error());
    if (!again->empty()) return writeError(w, 409, kSecretExistsText);
    if (auto st = store_.SetUserSecret(user->ID, *hash); !st) return writeStoreErr(w, st.error());
  }
  startSession(w, r, *user, kHowFirstLogin);
}

void Auth::logout(http::ResponseWriter& w, http::Request& r) {
  if (auto token = r.cookie(kSessionCookie)) {
    if (auto u = RequestUser(r)) writeAudit(store_, r, kActLogout, kAuthEntity, u->ID, "");
    if (auto st = store_.DeleteAuthSession(*token); !st) return writeStoreErr(w, st.error());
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
  if (auto st = store_.SetUserSecret(*id, ""); !st) return writeStoreErr(w, st.error());
  writeAudit(store_, r, kActUpdate, "user", *id, kSecretResetText);
  w.writeHeader(204);
}

}  // namespace api
