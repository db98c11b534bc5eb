// The access layer: which level each API route needs, whose session a
// request carries, and the AuthMiddleware that refuses what the caller may
// not do and hands the signed-in user to the endpoints.
//
// Levels: 0 open to everybody, 1 any signed-in user, 2 engineers and
// administrators, 3 administrators only. A session counts only while the
// store finds it live and its user is active, so a deactivated user is
// stopped at his next request and a changed role applies at once.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

#include "http/message.h"
#include "store/records.h"
#include "store/store.h"

namespace api {

// The name of the session cookie.
inline constexpr std::string_view kSessionCookie = "spc_session";

// Texts of the access layer's refusals.
inline constexpr std::string_view kNeedSignInText = "требуется вход";
inline constexpr std::string_view kSessionEndedText = "сессия истекла — войдите заново";
inline constexpr std::string_view kForbiddenText = "недостаточно прав для этого действия";

// ---- The request-user slot ------------------------------------------------

// Attaches a copy of the signed-in user to the request (replacing any).
void withUser(http::Request& r, const store::User& u);
// The user attached to the request, if any.
std::optional<store::User> RequestUser(const http::Request& r);

// ---- Levels ---------------------------------------------------------------

// "admin" 3, "engineer" 2, "controller" 1; any other role text 1.
int roleLevel(std::string_view role);

// A voiding path: "/api/protocols/" followed by at least one character, a
// "/", and then exactly "void" or "unvoid" (the first "/" after the prefix
// decides: "/api/protocols/12/void" yes, "/api/protocols/12/void/x" no).
bool isProtocolVoidPath(std::string_view path);

// The level a request needs, by method and (decoded) path; the first rule
// that applies wins:
//   1. "/api/health"                                                   0
//   2. begins with "/api/auth/login", "/api/auth/set-secret",
//      "/api/auth/logout" or "/api/auth/me"                            0
//   3. GET "/api/users"                                                0
//   4. begins with "/api/users"                                        3
//   5. begins with "/api/auth/reset/"                                  3
//   6. begins with "/api/backup", or is "/api/restore"                 3
//   7. POST on a voiding path (isProtocolVoidPath)                     3
//   8. not GET, begins with "/api/products", "/api/operations",
//      "/api/characteristics" or "/api/instruments", or is
//      "/api/config"                                                   2
//   9. "/api/audit" or "/api/report/summary", any method              2
//  10. anything else                                                   1
int routeLevel(std::string_view method, std::string_view path);

// ---- Sessions -------------------------------------------------------------

enum class SessionState {
  NoCookie,  // the request carries no spc_session cookie
  Dead,      // the token names no live session of an active user
  Live,
};

struct ResolvedSession {
  SessionState state = SessionState::NoCookie;
  store::User user;  // set when Live
};

// Resolves the first spc_session cookie of the request: one store lookup
// by the token's hash (SessionUser, which also removes expired sessions).
// A failure of any kind counts as a dead session.
ResolvedSession resolveSession(store::Store& s, const http::Request& r);

// ---- The access layer -----------------------------------------------------

// Stands in front of the router. Requests outside "/api/" pass unchanged.
// Level 0 passes, with the user of a live session attached. Until an active
// administrator is known to exist (the bootstrap period, counted per guarded
// request until one is found or counting fails) levels 1 and 2 and POST
// "/api/users" pass as well, with a live session's user attached if there is
// one. Otherwise: no cookie → 401 "требуется вход"; no live session of an
// active user → 401 "сессия истекла — войдите заново"; role level below the
// route's → 403 "недостаточно прав для этого действия"; else the user is
// attached and the request passes.
//
// The store must outlive the middleware. Safe for concurrent requests: the
// only state is the atomic bootstrap flag (once set, never cleared).
class AuthMiddleware {
 public:
  AuthMiddleware(store::Store& s, http::Handler next);

  void serve(http::ResponseWriter& w, http::Request& r);

  // The middleware as a handler; the handler shares ownership of it.
  static http::Handler handler(std::shared_ptr<AuthMiddleware> m);

 private:
  // True when the bootstrap rule lets this request through unchecked.
  bool bootstrapOpen(const http::Request& r, int level);

  store::Store& store_;
  http::Handler next_;
  std::atomic<bool> adminKnown_{false};  // an active administrator exists
};

}  // namespace api
