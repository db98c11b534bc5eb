/*
 * Decides whose request this is and whether it may reach its route. Serve cleans the path and
 * looks up the match. RequiredAccess derives the access that match needs. BootstrapOpen may let
 * the request through while no administrator is known; otherwise ResolveSession finds the user and
 * RoleAccess ranks the user's role against the need. An admitted request gets its user through
 * WithUser, which stores it in the request's std::any slot that RequestUser reads back. Pass then
 * redirects an unclean path, answers 405, or runs the route.
 */
#include "api/authz.h"

#include <algorithm>
#include <string>
#include <utility>

#include "api/answer.h"
#include "auth/token_hash.h"

namespace api {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

void WithUser(http::Request& r, const store::User& u) { r.User = u; }

std::optional<store::User> RequestUser(const http::Request& r) {
  // The pointer form of any_cast gives null when the slot is empty or holds another type, so this
  // returns nullopt instead of throwing.
  if (const auto* u = std::any_cast<store::User>(&r.User)) return *u;
  return std::nullopt;
}

Access RoleAccess(std::string_view role) {
  if (role == store::kRoleAdmin) return Access::Admin;
  if (role == store::kRoleEngineer) return Access::Engineer;
  return Access::SignedIn;
}

Access RequiredAccess(const Routes& routes, const http::RouteTable::Match& m) {
  if (!m.Allow.empty()) {
    Access need = Access::SignedIn;
    // The need starts at SignedIn and rises to the strictest allowed route. For a path whose GET
    // needs SignedIn and whose DELETE needs Admin, a PUT needs Admin.
    for (size_t i : m.Allow) need = std::max(need, routes.TagAt(i));
    return need;
  }
  return m.Route ? routes.TagAt(*m.Route) : Access::SignedIn;
}

ResolvedSession ResolveSession(store::Store& s, const http::Request& r) {
  std::optional<std::string> token = r.Cookie(kSessionCookie);
  if (!token) return {SessionState::NoCookie, {}};
  auto hash = auth::TokenHash(*token);
  if (!hash) return {SessionState::Dead, {}};
  auto user = s.SessionUser(*hash);
  // A database out of reach ends nobody's session: the request is answered
  // 503 and the user stays signed in.
  if (!user && user.error().Is(store::ErrUnavailable)) return {SessionState::Unknown, {}};
  // Any store failure other than an unreachable database, and an inactive user, end up here as
  // Dead.
  if (!user || !user->Active) return {SessionState::Dead, {}};
  return {SessionState::Live, std::move(*user)};
}

AuthMiddleware::AuthMiddleware(store::Store& s, const Routes& routes) : store_(s), routes_(routes) {}

bool AuthMiddleware::BootstrapOpen(const http::Request& r, Access need) {
  // Once an active administrator has been counted, the flag stays set and no further count queries
  // run. Removing the last administrator later does not reopen the bootstrap rule in this process.
  if (adminKnown_.load()) return false;
  auto admins = store_.CountActiveAdmins();
  if (!admins) return false;  // closed for now; asked again once the database answers
  if (*admins > 0) {
    adminKnown_.store(true);
    return false;
  }
  // While no administrator exists, Admin routes stay closed. The only exception is POST
  // /api/users.
  return need <= Access::Engineer || (r.Method == "POST" && r.Path == "/api/users");
}

void AuthMiddleware::Serve(http::ResponseWriter& w, http::Request& r) {
  if (!StartsWith(r.Path, "/api/")) {
    routes_.Serve(w, r);
    return;
  }
  // The access is that of the route the clean path leads to; an unclean
  // path is then only redirected there.
  const std::string clean = http::CleanPath(r.Path);
  const http::RouteTable::Match m = routes_.Lookup(r.Method, clean);
  const Access need = RequiredAccess(routes_, m);
  // Open and bootstrap requests still resolve the session, so endpoints can see the user. A Dead
  // or Unknown session does not refuse them.
  if (need == Access::Open || BootstrapOpen(r, need)) {
    ResolvedSession s = ResolveSession(store_, r);
    if (s.State == SessionState::Live) WithUser(r, s.User);
    Pass(m, clean, w, r);
    return;
  }
  ResolvedSession s = ResolveSession(store_, r);
  switch (s.State) {
    case SessionState::NoCookie:
      WriteError(w, 401, kNeedSignInText);
      return;
    case SessionState::Dead:
      WriteError(w, 401, kSessionEndedText);
      return;
    case SessionState::Unknown:
      WriteUnavailable(w, util::Error("проверка сеанса: " + std::string(store::kUnavailableText)));
      return;
    case SessionState::Live:
      break;
  }
  if (RoleAccess(s.User.Role) < need) {
    WriteError(w, 403, kForbiddenText);
    return;
  }
  WithUser(r, s.User);
  Pass(m, clean, w, r);
}

void AuthMiddleware::Pass(const http::RouteTable::Match& m, const std::string& clean, http::ResponseWriter& w,
                          http::Request& r) {
  if (clean != r.Path) {
    routes_.Serve(w, r);
  } else if (!m.Allow.empty()) {
    MethodNotAllowed(w, routes_.AllowHeader(m), kMethodNotAllowedText);
  } else {
    routes_.ServeMatch(m, w, r);
  }
}

http::Handler AuthMiddleware::Handler(std::shared_ptr<AuthMiddleware> m) {
  return [m = std::move(m)](http::ResponseWriter& w, http::Request& r) { m->Serve(w, r); };
}

void NoRouteHandler(http::ResponseWriter& w, http::Request&) { WriteError(w, 404, kNoRouteText); }

}  // namespace api
