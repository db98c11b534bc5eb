#include "api/authz.h"

#include <utility>

#include "api/answer.h"
#include "auth/token_hash.h"

namespace api {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool startsWithAny(std::string_view s, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view p : prefixes)
    if (startsWith(s, p)) return true;
  return false;
}

}  // namespace

void withUser(http::Request& r, const store::User& u) { r.user = u; }

std::optional<store::User> RequestUser(const http::Request& r) {
  if (const auto* u = std::any_cast<store::User>(&r.user)) return *u;
  return std::nullopt;
}

int roleLevel(std::string_view role) {
  if (role == store::kRoleAdmin) return 3;
  if (role == store::kRoleEngineer) return 2;
  return 1;
}

bool isProtocolVoidPath(std::string_view path) {
  constexpr std::string_view kPrefix = "/api/protocols/";
  if (!startsWith(path, kPrefix)) return false;
  std::string_view rest = path.substr(kPrefix.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  std::string_view action = rest.substr(slash + 1);
  return action == "void" || action == "unvoid";
}

int routeLevel(std::string_view method, std::string_view path) {
  if (path == "/api/health") return 0;
  if (startsWithAny(path, {"/api/auth/login", "/api/auth/set-secret", "/api/auth/logout", "/api/auth/me"})) return 0;
  if (method == "GET" && path == "/api/users") return 0;
  if (startsWith(path, "/api/users")) return 3;
  if (startsWith(path, "/api/auth/reset/")) return 3;
  if (startsWith(path, "/api/backup") || path == "/api/restore") return 3;
  if (method == "POST" && isProtocolVoidPath(path)) return 3;
  if (method != "GET" &&
      (startsWithAny(path, {"/api/products", "/api/operations", "/api/characteristics", "/api/instruments"}) ||
       path == "/api/config"))
    return 2;
  if (path == "/api/audit" || path == "/api/report/summary") return 2;
  return 1;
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

AuthMiddleware::AuthMiddleware(store::Store& s, http::Handler next) : store_(s), next_(std::move(next)) {}

bool AuthMiddleware::bootstrapOpen(const http::Request& r, int level) {
  if (adminKnown_.load()) return false;
  auto admins = store_.CountActiveAdmins();
  if (!admins || *admins > 0) {
    adminKnown_.store(true);
    return false;
  }
  return level <= 2 || (r.method == "POST" && r.path == "/api/users");
}

void AuthMiddleware::serve(http::ResponseWriter& w, http::Request& r) {
  if (!startsWith(r.path, "/api/")) {
    next_(w, r);
    return;
  }
  const int level = routeLevel(r.method, r.path);
  if (level == 0 || bootstrapOpen(r, level)) {
    ResolvedSession s = resolveSession(store_, r);
    if (s.state == SessionState::Live) withUser(r, s.user);
    next_(w, r);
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
  if (roleLevel(s.user.Role) < level) {
    writeError(w, 403, kForbiddenText);
    return;
  }
  withUser(r, s.user);
  next_(w, r);
}

http::Handler AuthMiddleware::handler(std::shared_ptr<AuthMiddleware> m) {
  return [m = std::move(m)](http::ResponseWriter& w, http::Request& r) { m->serve(w, r); };
}

}  // namespace api
