#include "api/authz.h"

#include <algorithm>
#include <string>
#include <utility>

#include "api/answer.h"
#include "auth/token_hash.h"

namespace api {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

void withUser(http::Request& r, const store::User& u) { r.user = u; }

std::optional<store::User> RequestUser(const http::Request& r) {
  if (const auto* u = std::any_cast<store::User>(&r.user)) return *u;
  return std::nullopt;
}

Access roleAccess(std::string_view role) {
  if (role == store::kRoleAdmin) return Access::Admin;
  if (role == store::kRoleEngineer) return Access::Engineer;
  return Access::SignedIn;
}

Access requiredAccess(const Routes& routes, const http::RouteTable::Match& m) {
  if (!m.allow.empty()) {
    Access need = Access::SignedIn;
    for (size_t i : m.allow) need = std::max(need, routes.tag(i));
    return need;
  }
  return m.route ? routes.tag(*m.route) : Access::SignedIn;
}

ResolvedSession resolveSession(store::Store& s, const http::Request& r) {
  std::optional<std::string> token = r.cookie(kSessionCookie);
  if (!token) return {SessionState::NoCookie, {}};
  auto hash = auth::TokenHash(*token);
  if (!hash) return {SessionState::Dead, {}};
  auto user = s.SessionUser(*hash);
  if (!user || !user->Active) return {SessionState::Dead, {}};
  return {SessionState::Live, std::move(*user)};
}

AuthMiddleware::AuthMiddleware(store::Store& s, const Routes& routes) : store_(s), routes_(routes) {}

bool AuthMiddleware::bootstrapOpen(const http::Request& r, Access need) {
  if (adminKnown_.load()) return false;
  auto admins = store_.CountActiveAdmins();
  if (!admins || *admins > 0) {
    adminKnown_.store(true);
    return false;
  }
  return need <= Access::Engineer || (r.method == "POST" && r.path == "/api/users");
}

void AuthMiddleware::serve(http::ResponseWriter& w, http::Request& r) {
  if (!startsWith(r.path, "/api/")) {
    routes_.serve(w, r);
    return;
  }
  // The access is that of the route the clean path leads to; an unclean
  // path is then only redirected there.
  const std::string clean = http::cleanPath(r.path);
  const http::RouteTable::Match m = routes_.match(r.method, clean);
  const Access need = requiredAccess(routes_, m);
  if (need == Access::Open || bootstrapOpen(r, need)) {
    ResolvedSession s = resolveSession(store_, r);
    if (s.state == SessionState::Live) withUser(r, s.user);
    pass(m, clean, w, r);
    return;
  }
  ResolvedSession s = resolveSession(store_, r);
  switch (s.state) {
    case SessionState::NoCookie:
      writeError(w, 401, kNeedSignInText);
      return;
    case SessionState::Dead:
      writeError(w, 401, kSessionEndedText);
      return;
    case SessionState::Live:
      break;
  }
  if (roleAccess(s.user.Role) < need) {
    writeError(w, 403, kForbiddenText);
    return;
  }
  withUser(r, s.user);
  pass(m, clean, w, r);
}

void AuthMiddleware::pass(const http::RouteTable::Match& m, const std::string& clean, http::ResponseWriter& w,
                          http::Request& r) {
  if (clean != r.path) {
    routes_.serve(w, r);
  } else if (!m.allow.empty()) {
    methodNotAllowed(w, routes_.allowHeader(m), kMethodNotAllowedText);
  } else {
    routes_.serveMatch(m, w, r);
  }
}

http::Handler AuthMiddleware::handler(std::shared_ptr<AuthMiddleware> m) {
  return [m = std::move(m)](http::ResponseWriter& w, http::Request& r) { m->serve(w, r); };
}

void NoRouteHandler(http::ResponseWriter& w, http::Request&) { writeError(w, 404, kNoRouteText); }

}  // namespace api
