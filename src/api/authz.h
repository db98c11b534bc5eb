// The access layer: whose session a request carries, and the AuthMiddleware
// that reads the access the matched route declares (routes.h), refuses what
// the caller may not do and hands the signed-in user to the endpoints.
//
// A session counts only while the store finds it live and its user is
// active, so a deactivated user is stopped at his next request and a changed
// role applies at once.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/routes.h"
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
// Texts of the answers for API requests no route serves.
inline constexpr std::string_view kNoRouteText = "нет такого ресурса";
inline constexpr std::string_view kMethodNotAllowedText = "метод не поддерживается";

// ---- The request-user slot ------------------------------------------------

// Attaches a copy of the signed-in user to the request (replacing any).
void WithUser(http::Request& r, const store::User& u);
// The user attached to the request, if any.
std::optional<store::User> RequestUser(const http::Request& r);

// ---- Access ---------------------------------------------------------------

// The access a role grants: "admin" Admin, "engineer" Engineer, "controller"
// and any other role text SignedIn.
Access RoleAccess(std::string_view role);

// The access a request needs, from what its clean path matched: the serving
// route's access; for a method the path's routes do not allow (405), the
// strictest access among those routes and at least SignedIn, so only who may
// use the path learns its methods; for a path no route serves, SignedIn.
Access RequiredAccess(const Routes& routes, const http::RouteTable::Match& m);

// ---- Sessions -------------------------------------------------------------

enum class SessionState {
  NoCookie,  // the request carries no spc_session cookie
  Dead,      // the token names no live session of an active user
  Live,
  Unknown,  // the database cannot be reached to tell
};

struct ResolvedSession {
  SessionState State = SessionState::NoCookie;
  store::User User;  // set when Live
};

// Resolves the first spc_session cookie of the request: one store lookup
// by the token's hash (SessionUser, which also removes expired sessions).
// A database out of reach gives Unknown; any other failure counts as a dead
// session.
ResolvedSession ResolveSession(store::Store& s, const http::Request& r);

// ---- The access layer -----------------------------------------------------

// Stands in front of the router and dispatches to it. Requests outside
// "/api/" pass unchanged. Otherwise the request needs requiredAccess of the
// route its clean path matches. Open passes, with the user of a live session
// attached. Until an active administrator is known to exist (the bootstrap
// period, counted per guarded request until one is found or counting fails)
// SignedIn and Engineer and POST "/api/users" pass as well, with a live
// session's user attached if there is one. Otherwise: no cookie → 401
// "требуется вход"; no live session of an active user → 401 "сессия истекла —
// войдите заново"; the role's access below the required one → 403
// "недостаточно прав для этого действия"; else the user is attached and the
// request passes. A passed request whose method the path's routes do not
// allow answers 405 "метод не поддерживается" with Allow; one no API route
// serves answers 404 "нет такого ресурса" (the "/api/" route's handler,
// NoRouteHandler).
//
// The store and the routes must outlive the middleware. Safe for concurrent
// requests: the only state is the atomic bootstrap flag (once set, never
// cleared).
class AuthMiddleware {
 public:
  AuthMiddleware(store::Store& s, const Routes& routes);

  void Serve(http::ResponseWriter& w, http::Request& r);

  // The middleware as a handler; the handler shares ownership of it.
  static http::Handler Handler(std::shared_ptr<AuthMiddleware> m);

 private:
  // True when the bootstrap rule lets this request through unchecked.
  bool BootstrapOpen(const http::Request& r, Access need);
  // Hands an admitted request on: an unclean path to the router's redirect,
  // a method not allowed to 405, anything else to its route (or 404).
  void Pass(const http::RouteTable::Match& m, const std::string& clean, http::ResponseWriter& w, http::Request& r);

  store::Store& store_;
  const Routes& routes_;
  std::atomic<bool> adminKnown_{false};  // an active administrator exists
};

// The "/api/" route: 404 "нет такого ресурса" for API paths no other route
// serves.
void NoRouteHandler(http::ResponseWriter& w, http::Request& r);

}  // namespace api
