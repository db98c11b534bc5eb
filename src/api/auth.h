// Sign-in: the endpoints under /api/auth, the session cookie and the
// sign-in throttle.
//
//   POST /api/auth/login       {userId, secret} → 200 user, cookie set    (open)
//   POST /api/auth/set-secret  {userId, secret} → 200 user, cookie set    (open; first sign-in)
//   POST /api/auth/logout      → 204, cookie deleted                       (open)
//   GET  /api/auth/me          → 200 user                                  (open)
//   POST /api/auth/reset/{id}  → 204, the user's secret emptied and his
//                                 sessions ended                          (administrators)
//
// Secrets are hashed and checked by the auth module (Argon2id, at most four
// derivations at once and twelve waiting; an attempt beyond that is refused
// at once with the throttle's 429); they never reach a log, an answer or
// the audit trail. A session lives 12 hours from sign-in and is not
// extended by use; the database keeps only the SHA-256 of its token.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "api/routes.h"
#include "http/message.h"
#include "store/records.h"
#include "store/store.h"

namespace api {

// Texts of the sign-in endpoints.
inline constexpr std::string_view kThrottledText = "слишком много неудачных попыток — подождите 30 секунд";
inline constexpr std::string_view kUserInactiveText = "пользователь деактивирован";
inline constexpr std::string_view kNoSecretText = "секрет не установлен — задайте PIN при первом входе";
inline constexpr std::string_view kWrongSecretText = "неверный PIN/пароль";
inline constexpr std::string_view kShortSecretText = "секрет короче 4 символов";
inline constexpr std::string_view kSecretExistsText = "секрет уже установлен — сброс выполняет администратор";
inline constexpr std::string_view kNoSessionText = "нет сессии";
inline constexpr std::string_view kSessionExpiredText = "сессия истекла";
inline constexpr std::string_view kSecretResetText = "секрет сброшен — будет задан при следующем входе";

// Session lifetime and the cookie's Max-Age, in seconds.
inline constexpr int kSessionSeconds = 12 * 60 * 60;

// Consecutive wrong secrets per user id: the fifth locks sign-in of that id
// for 30 seconds and starts the count again; a successful sign-in forgets
// both. Attempts being judged count too: an attempt is admitted only while
// the user is not locked and his failures so far plus the attempts in
// flight are below five, so parallel guesses cannot outrun the lock (at
// most five wrong secrets are judged per lock window). In memory, lost at
// restart; entries are never dropped (they are small). Each call takes mu_
// once; safe from any thread.
class LoginThrottle {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int kMaxFailures = 4;  // the next failure locks
  static constexpr std::chrono::seconds kLockTime{30};

  explicit LoginThrottle(Clock now = std::chrono::steady_clock::now) : now_(std::move(now)) {}

  bool Locked(int64_t userID);
  // Admits one attempt to be judged; false when locked or when five are
  // already failed or in flight. Every admitted attempt ends with exactly
  // one of fail(), ok() or release().
  bool Admit(int64_t userID);
  // Whole seconds (at least 1) until an attempt may be admitted again: the
  // rest of the lock, else 1 while attempts in flight fill the window.
  int WaitSeconds(int64_t userID);
  // The admitted attempt was a wrong secret. Returns the wrong secrets
  // still allowed before the lock; 0 when this one locked the user.
  int Fail(int64_t userID);
  // The admitted attempt signed in: the count and the lock are forgotten.
  void ok(int64_t userID);
  // The admitted attempt ended without a verdict on the secret.
  void Release(int64_t userID);

 private:
  void EndAttemptLocked(int64_t userID);

  Clock now_;
  std::mutex mu_;
  std::map<int64_t, int> failures_;                                       // guarded by mu_
  std::map<int64_t, int> inFlight_;                                       // guarded by mu_
  std::map<int64_t, std::chrono::steady_clock::time_point> lockedUntil_;  // guarded by mu_
};

class Auth : public std::enable_shared_from_this<Auth> {
 public:
  // The store must outlive the group. `now` is the throttle's clock.
  explicit Auth(store::Store& s, LoginThrottle::Clock now = std::chrono::steady_clock::now)
      : store_(s), throttle_(std::move(now)) {}
  // Registers the group's routes; the handlers share ownership of the group.
  void RegisterRoutes(Routes& router);

  void Login(http::ResponseWriter& w, http::Request& r);
  void SetSecret(http::ResponseWriter& w, http::Request& r);
  void Logout(http::ResponseWriter& w, http::Request& r);
  void Me(http::ResponseWriter& w, http::Request& r);
  void Reset(http::ResponseWriter& w, http::Request& r);

 private:
  // Opens a 12-hour session for u: token, the session stored under the
  // token's hash (with the "login" audit record of `how` in the same
  // transaction unless `how` is empty), cookie, the user attached to the
  // request; then 200 with the user. Failures answer 500 (token) or per the
  // store error.
  void StartSession(http::ResponseWriter& w, http::Request& r, const store::User& u, std::string_view how);

  store::Store& store_;
  LoginThrottle throttle_;
};

}  // namespace api
